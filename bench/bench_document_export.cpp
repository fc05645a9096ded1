// Time of the statistics document export on its own: one day of all contents, no chart images.
//
//   bench_document_export [--players P] [--contents C] [--keep]
//
// Builds in memory (outside the timing) the tallies of one day on which each of P players (200) plays
// one of C contents (60) every minute, 288,000 plays with the defaults, and times ExportStatistics by
// file and by time (24 hour buckets) into a temporary folder: content pages, day pages, workbooks and
// Report.html, each written to a temporary file, synced and renamed into place. The last line printed
// is "<N> plays/s by file, <M> plays/s by time, <K> MiB written, peak RSS <R> MiB".

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/LocalTime.h"
#include "report/ExportStatistics.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    int players = 200;
    int contents = 60;
    bool keep = false;
};

std::vector<ContentTally> OneDay(const Options& options, std::int64_t midnight) {
    std::vector<ContentTally> tallies(static_cast<std::size_t>(options.contents));
    for (int c = 0; c < options.contents; ++c) {
        ContentTally& tally = tallies[static_cast<std::size_t>(c)];
        tally.contentId = "AD" + std::to_string(c + 1);
        tally.fileName = "spot" + std::to_string(c + 1) + ".mpg";
        tally.descriptionTitle = "Description-1";
        tally.description = "Campaign " + std::to_string(c % 7) + " & partners";
        for (int p = 0; p < options.players; ++p) {
            char host[24];
            std::snprintf(host, sizeof host, "PLAYER%04d", p + 1);
            tally.players.push_back({host, {}});
        }
    }
    for (int p = 0; p < options.players; ++p) {
        for (int minute = 0; minute < 1440; ++minute) {
            ContentTally& tally = tallies[static_cast<std::size_t>((p * 7 + minute) % options.contents)];
            std::int32_t duration = 5 + (minute % 12) * 5;
            tally.players[static_cast<std::size_t>(p)].plays.push_back(
                {midnight + minute * 60 + p % 60, duration});
            ++tally.playCount;
            tally.totalDuration += duration;
        }
    }
    return tallies;
}

double TimedExport(const fs::path& folder, const std::vector<ContentTally>& tallies,
                   const ReportPeriod& period, ReportView view) {
    fs::create_directories(folder);
    ExportOptions options;
    options.view = view;
    options.unit = BucketUnit::Hour;
    auto begin = bench::Clock::now();
    ExportOutcome outcome = ExportStatistics(folder.string(), tallies, period, options);
    double seconds = bench::SecondsSince(begin);
    if (!outcome.Ok()) {
        std::fprintf(stderr, "export failed: %s\n", outcome.failures.front().result.path.c_str());
        std::exit(1);
    }
    return seconds;
}

std::uintmax_t BytesBelow(const fs::path& folder, std::size_t& files) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
            ++files;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0)
            options.keep = true;
        else if (std::strcmp(argv[i], "--players") == 0 && i + 1 < argc)
            options.players = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--contents") == 0 && i + 1 < argc)
            options.contents = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_document_export [--players P] [--contents C] [--keep]\n");
            return 2;
        }
    }
    if (options.players < 1 || options.contents < 1)
        return 2;

    std::int64_t midnight = platform::MakeLocalTime(2010, 3, 5);
    ReportPeriod period{midnight, midnight + 86399};
    std::vector<ContentTally> tallies = OneDay(options, midnight);
    long long plays = static_cast<long long>(options.players) * 1440;

    fs::path root = fs::temp_directory_path() / ("bench_document_export-" + std::to_string(::getpid()));
    double byFile = TimedExport(root / "by_file", tallies, period, ReportView::ByFile);
    double byTime = TimedExport(root / "by_time", tallies, period, ReportView::ByTime);
    std::size_t files = 0;
    std::uintmax_t bytes = BytesBelow(root / "by_file", files);
    std::printf(
        "%d contents, %d players, %lld plays: by file %.2f s, by time %.2f s, %zu documents, %.1f MiB per "
        "set\n",
        options.contents, options.players, plays, byFile, byTime, files, bytes / 1048576.0);
    if (options.keep)
        std::printf("kept in %s\n", root.c_str());
    else
        fs::remove_all(root);

    std::printf("%.0f plays/s by file, %.0f plays/s by time, %.1f MiB written, peak RSS %ld MiB\n",
                plays / byFile, plays / byTime, 2 * bytes / 1048576.0, bench::PeakRssKiB() / 1024);
    return 0;
}
