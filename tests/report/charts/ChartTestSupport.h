// Internal: what the chart tests share: the application object that fonts need, colour probes.
#pragma once

#include <gtest/gtest.h>
#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "report/charts/GuiStartup.h"

namespace chart_test {

/// The QGuiApplication that text drawing needs, made once per test program the way the programs make it
/// (offscreen when there is no display).
inline void EnsureGui() {
    static int argc = 1;
    static char name[] = "chart_test";
    static char* argv[] = {name, nullptr};
    static std::string error;
    static std::unique_ptr<QGuiApplication> app = StartGuiApplication(argc, argv, error);
    ASSERT_NE(app, nullptr) << error;
}

/// True when each channel differs by at most `tolerance` (JPEG images are lossy).
inline bool Near(QColor a, QColor b, int tolerance = 0) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

/// The pixel at `fraction` of the radius from the centre, at `degrees` counter-clockwise from 3 o'clock.
inline QColor PixelAtAngle(const QImage& image, QPointF centre, double radius, double degrees,
                           double fraction = 0.6) {
    const double a = degrees * std::numbers::pi / 180;
    return image.pixelColor(static_cast<int>(centre.x() + fraction * radius * std::cos(a)),
                            static_cast<int>(centre.y() - fraction * radius * std::sin(a)));
}

}  // namespace chart_test
