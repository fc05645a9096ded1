// chartshots FOLDER: draws an example bar chart and pie chart as the desktop program shows them, and the
// mailer's two images, as PNG files into FOLDER (for the README).
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

#include "report/charts/ChartPainter.h"
#include "report/charts/GuiStartup.h"

namespace {

struct Example {
    const char* label;
    double value;
};

// A week of plays of one content, and the play counts of a few contents.
const std::vector<Example> kDays = {{"05/04", 412}, {"05/05", 388}, {"05/06", 455}, {"05/07", 301},
                                    {"05/08", 198}, {"05/09", 467}, {"05/10", 430}};
const std::vector<Example> kContents = {{"SPRING-AD", 1200}, {"NEWS-01", 640}, {"WEATHER", 410},
                                        {"PROMO-7", 260},    {"JINGLE", 25},   {"LOGO", 20}};

bool Render(const std::string& path, ChartType type, const std::vector<Example>& examples, QSize size,
            const ChartPaintOptions& options) {
    ChartModel model;
    model.SetType(type);
    model.SetColorScheme(2);
    for (const Example& example : examples) {
        model.AddValue(example.value, QString::fromUtf8(example.label));
    }
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintChart(painter, image.rect(), model, options);
    painter.end();
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "chartshots: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chartshots FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string error;
    const auto app = StartGuiApplication(argc, argv, error);
    if (!app) {
        std::fprintf(stderr, "chartshots: %s\n", error.c_str());
        return 1;
    }
    ChartPaintOptions mailer;
    mailer.fittedBars = true;
    mailer.numbers = NumberStyle::Integer;
    const bool ok = Render(folder + "/chart-bar.png", ChartType::Bar, kDays, QSize(560, 300), {}) &&
                    Render(folder + "/chart-pie.png", ChartType::Pie, kContents, QSize(560, 300), {}) &&
                    Render(folder + "/mailer-bar.png", ChartType::Bar, kDays, QSize(40 * 8, 293), mailer) &&
                    Render(folder + "/mailer-pie.png", ChartType::Pie, kContents, QSize(503, 293), mailer);
    return ok ? 0 : 1;
}
