// Time to draw and save the chart images of a report.
//
//   bench_chart_images [--contents N]
//
// Draws and saves, into a temporary folder, what an export of N contents (default 50) writes for the
// by-time view of a year in days: per content a bar chart of 366 buckets and its pie chart, as the
// mailer's JPEG files and as the desktop program's BMP files (chart area 800 × 400). The last line
// printed is "<I> images/s mailer, <J> images/s desktop, peak RSS <M> MiB".

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "report/charts/DesktopChartImages.h"
#include "report/charts/GuiStartup.h"
#include "report/charts/MailerChartImages.h"

namespace {

/// Seconds taken to save both images of every content; false in `ok` when a save failed.
double SaveAll(ChartImages& images, int contents, const std::vector<ChartItem>& buckets,
               const std::filesystem::path& folder, bool& ok) {
    const auto start = bench::Clock::now();
    for (int c = 0; c < contents; ++c) {
        std::string stem = (folder / "C").string();
        stem += std::to_string(c);
        stem += '_';
        ok = ok && images.Save(ChartKind::Bar, buckets, stem + "bar" + images.Extension()).Ok();
        ok = ok && images.Save(ChartKind::Pie, buckets, stem + "pie" + images.Extension()).Ok();
    }
    return bench::SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    int contents = 50;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--contents") == 0) {
            contents = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    std::string error;
    const auto app = StartGuiApplication(argc, argv, error);
    if (!app) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<ChartItem> buckets;
    for (int day = 0; day < 366; ++day) {
        std::string label = std::to_string(day % 12 + 1);
        label += '/';
        label += std::to_string(day % 28 + 1);
        buckets.push_back(ChartItem{static_cast<double>(1000 + (day * 7919) % 500), label});
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_chart_images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    bool ok = true;
    MailerChartImages mailer;
    DesktopChartImages desktop(QSize(800, 400), 2);
    const double mailerSeconds = SaveAll(mailer, contents, buckets, folder, ok);
    const double desktopSeconds = SaveAll(desktop, contents, buckets, folder, ok);
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a chart image could not be saved\n");
        return 1;
    }
    const int images = 2 * contents;
    std::printf("%d contents: mailer %.2f s, desktop %.2f s for %d images each\n", contents, mailerSeconds,
                desktopSeconds, images);
    std::printf("%.0f images/s mailer, %.0f images/s desktop, peak RSS %ld MiB\n", images / mailerSeconds,
                images / desktopSeconds, bench::PeakRssKiB() / 1024);
    return 0;
}
