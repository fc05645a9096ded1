// Reading speed of the billing reader against the cost of reading the same files at all.
//
//   bench_billing_read [--players P] [--days D] [--runs R] [--threads T] [--keep]
//
// Generates (outside the timing) a log tree of P players (200) x D days (30) with one play a minute:
// 60 chosen contents, of which 6 carry a profile duration, and one line in ten naming a content that is
// not chosen; a fifth of the lines carry no path. Then times, best of R runs (3) each:
//  - `cat` of every billing file to /dev/null (the cost of reading the bytes),
//  - one pass of `mawk` aggregating plays and durations per content with the same rules,
//  - ReadBillingPeriod over the whole period, with T reading threads (0, the default: as the programs do).
// The totals of mawk must equal ours, else the run fails (exit status 1). The tree goes to a temporary
// folder, removed afterwards unless --keep. The last line printed is
// "<N> lines/s, <R>x mawk, <C>x cat, peak RSS <M> MiB": R is mawk's time over ours, C ours over cat's.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/LocalTime.h"
#include "report/BillingReader.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Options {
    int players = 200;
    int days = 30;
    int runs = 3;
    unsigned threads = 0;
    bool keep = false;
};

constexpr int kContents = 60;
constexpr int kUnknown = 10;
constexpr int kFixedDuration = 30;  // the profile duration of the first few contents

// The same rules as the reader: a line of 7 bytes or fewer ends the file, clock fields out of range skip
// the line, the name follows the last "/" before the last ";" (else the last "BILLING: "), the profile
// duration replaces the logged one when it is not 0. The first file holds "name<TAB>profile duration".
constexpr const char* kAwkProgram = R"AWK(
BEGIN { FS = "\t" }
FNR == NR { profile[$1] = $2 + 0; next }
FNR == 1 { ended = 0 }
ended { next }
{
    line = $0
    n = length(line)
    if (n > 0 && substr(line, n, 1) == "\r") { line = substr(line, 1, n - 1); n-- }
    if (n <= 7) { ended = 1; next }
    if (substr(line, 1, 2) + 0 > 23 || substr(line, 4, 2) + 0 > 59 || substr(line, 7, 2) + 0 > 59) next
    if (!match(line, /;[^;]*$/)) next
    semi = RSTART
    head = substr(line, 1, semi - 1)
    if (match(head, /\/[^\/]*$/)) {
        name = substr(head, RSTART + 1)
    } else {
        at = 0; rest = head; offset = 0
        while ((i = index(rest, "BILLING: ")) > 0) { at = offset + i; offset += i; rest = substr(rest, i + 1) }
        if (!at) next
        name = substr(head, at + 9)
    }
    if (!(name in profile)) next
    count[name]++
    total[name] += profile[name] != 0 ? profile[name] : int(substr(line, semi + 1))
}
END { for (name in count) printf "%s\t%d\t%d\n", name, count[name], total[name] }
)AWK";

std::string ContentName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "spot_%03d.mpg", i);
    return name;
}

void PutTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// Writes the tree; returns the billing files in reading order (day by day, players in order).
std::vector<std::string> Generate(const fs::path& root, const Options& options, const ReportPeriod& period,
                                  long& lines, std::uintmax_t& bytes) {
    std::vector<std::string> files;
    std::uint32_t random = 12345;
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    std::string text;
    for (int d = 0; d < options.days; ++d) {
        std::time_t noon = static_cast<std::time_t>(period.start + d * 86400LL + 12 * 3600);
        std::tm tm{};
        localtime_r(&noon, &tm);
        char dayName[64];
        std::strftime(dayName, sizeof dayName, "%Y %B %d", &tm);
        fs::path folder = root / "billing" / dayName;
        fs::create_directories(folder);
        for (int p = 0; p < options.players; ++p) {
            text.clear();
            std::string address = "10.0." + std::to_string(p / 100) + "." + std::to_string(p % 100 + 1);
            for (int minute = 0; minute < 1440; ++minute) {
                std::uint32_t r = next();
                PutTwoDigits(text, minute / 60);
                text += ':';
                PutTwoDigits(text, minute % 60);
                text += ':';
                PutTwoDigits(text, static_cast<int>(r % 60));
                text += ' ';
                text += address;
                text += r % 5 == 0 ? " BILLING: " : " BILLING: /media/";
                if ((r >> 3) % 10 == 0)
                    text += "promo_" + std::to_string((r >> 7) % kUnknown) + ".mpg";
                else
                    text += ContentName(static_cast<int>((r >> 7) % kContents));
                text += ';';
                text += std::to_string(5 + (r >> 13) % 56);
                text += "\r\n";
            }
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "player%03d.txt", p + 1);
            std::string path = (folder / fileName).string();
            std::ofstream(path, std::ios::binary) << text;
            files.push_back(path);
            lines += 1440;
            bytes += text.size();
        }
    }
    return files;
}

// Runs a program with its output to `outPath` (or /dev/null) and waits for it; false when it failed.
bool Run(const std::vector<std::string>& args, const std::string& outPath) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.empty() ? "/dev/null" : outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The best of `runs` timings of `work`, in seconds; negative when the work failed.
double Best(int runs, const std::function<bool()>& work) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        auto began = bench::Clock::now();
        if (!work())
            return -1;
        double seconds = bench::SecondsSince(began);
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--players" && i + 1 < argc)
            options.players = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--days" && i + 1 < argc)
            options.days = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--threads" && i + 1 < argc)
            options.threads = static_cast<unsigned>(std::max(0, std::atoi(argv[++i])));
        else if (arg == "--keep")
            options.keep = true;
        else {
            std::fprintf(
                stderr,
                "usage: bench_billing_read [--players P] [--days D] [--runs R] [--threads T] [--keep]\n");
            return 2;
        }
    }

    fs::path root = fs::temp_directory_path() / ("bench_billing_read-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // A month without a daylight-saving change in the usual zones (TZ is normally unset here anyway).
    ReportPeriod period{platform::MakeLocalTime(2010, 5, 1),
                        platform::MakeLocalTime(2010, 5, 1 + options.days) - 1};

    std::vector<_CCONTENT> contents;
    std::string profileText;
    for (int i = 0; i < kContents; ++i) {
        int duration = i < kContents / 10 ? kFixedDuration : 0;
        contents.push_back({"ID" + std::to_string(i), "agent", ContentName(i), duration, ""});
        profileText += ContentName(i) + "\t" + std::to_string(duration) + "\n";
    }
    std::vector<std::string> players;
    for (int p = 0; p < options.players; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "player%03d", p + 1);
        players.push_back(name);
    }

    long lines = 0;
    std::uintmax_t bytes = 0;
    std::vector<std::string> files = Generate(root, options, period, lines, bytes);
    std::string profilePath = (root / "contents.tsv").string();
    std::string awkPath = (root / "aggregate.awk").string();
    std::string awkOut = (root / "mawk.out").string();
    std::ofstream(profilePath) << profileText;
    std::ofstream(awkPath) << kAwkProgram;
    std::printf("tree: %d players x %d days, %ld lines, %.0f MB in %zu files\n", options.players,
                options.days, lines, static_cast<double>(bytes) / 1e6, files.size());

    std::vector<std::string> catArgs{"cat"};
    catArgs.insert(catArgs.end(), files.begin(), files.end());
    std::vector<std::string> awkArgs{"mawk", "-f", awkPath, profilePath};
    awkArgs.insert(awkArgs.end(), files.begin(), files.end());

    Run(catArgs, "");  // bring every file into the page cache before anything is timed
    double cat = Best(options.runs, [&] { return Run(catArgs, ""); });
    double mawk = Best(options.runs, [&] { return Run(awkArgs, awkOut); });
    std::vector<ContentTally> tallies;
    double ours = Best(options.runs, [&] {
        tallies = MakeTallies(contents, "", players);
        return ReadBillingPeriod(tallies, players, period, root.string(), nullptr, options.threads).Ok();
    });

    bool same = cat >= 0 && mawk >= 0 && ours >= 0;
    std::map<std::string, std::pair<long long, long long>> awkTotals;
    std::ifstream awkResult(awkOut);
    std::string row;
    while (std::getline(awkResult, row)) {
        std::istringstream fields(row);
        std::string name;
        long long count = 0;
        long long total = 0;
        std::getline(fields, name, '\t');
        fields >> count >> total;
        awkTotals[name] = {count, total};
    }
    long long plays = 0;
    long long seconds = 0;
    for (const ContentTally& tally : tallies) {
        auto found = awkTotals.find(tally.fileName);
        std::pair<long long, long long> expected =
            found == awkTotals.end() ? std::pair<long long, long long>{0, 0} : found->second;
        if (expected.first != tally.playCount || expected.second != tally.totalDuration) {
            std::printf("MISMATCH %s: ours %lld plays %lld s, mawk %lld plays %lld s\n",
                        tally.fileName.c_str(), static_cast<long long>(tally.playCount),
                        static_cast<long long>(tally.totalDuration), expected.first, expected.second);
            same = false;
        }
        plays += tally.playCount;
        seconds += tally.totalDuration;
    }
    if (awkTotals.size() != tallies.size())
        same = false;

    if (!options.keep)
        fs::remove_all(root);
    else
        std::printf("tree kept in %s\n", root.c_str());
    if (!same) {
        std::printf("FAILED: a run failed or the totals differ\n");
        return 1;
    }

    std::printf("plays %lld, seconds %lld (equal in mawk)\n", plays, seconds);
    std::printf("cat %.3f s, mawk %.3f s, ReadBillingPeriod %.3f s (best of %d)\n", cat, mawk, ours,
                options.runs);
    std::printf("%.0f lines/s, %.1fx mawk, %.2fx cat, peak RSS %ld MiB\n", static_cast<double>(lines) / ours,
                mawk / ours, ours / cat, bench::PeakRssKiB() / 1024);
    return 0;
}
