// The application start-up of drawing programs: offscreen without a display, a clear failure instead of
// an abort when the platform plugin is missing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "report/charts/GuiStartup.h"

namespace {

int argc = 1;
char name[] = "gui_startup_test";
char* argv[] = {name, nullptr};

// Runs first: a failed start must not leave an application behind for the next test.
TEST(GuiStartupTest, MissingPlatformPluginIsReportedNotFatal) {
    setenv("QT_QPA_PLATFORM", "nosuchplatform:arg=1;otherabsent", 1);
    std::string error;
    const auto app = StartGuiApplication(argc, argv, error);
    EXPECT_EQ(app, nullptr);
    EXPECT_NE(error.find("nosuchplatform"), std::string::npos) << error;
    EXPECT_EQ(QGuiApplication::instance(), nullptr);
}

TEST(GuiStartupTest, NoDisplayMeansOffscreen) {
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    const auto app = StartGuiApplication(argc, argv, error);
    ASSERT_NE(app, nullptr) << error;
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
}

}  // namespace
