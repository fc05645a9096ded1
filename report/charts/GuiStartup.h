// Public: the QGuiApplication that programs drawing text (fonts, QPainter on images) create first.
#pragma once

#include <QGuiApplication>

#include <memory>
#include <string>

/// Creates the application object. With no display (DISPLAY and WAYLAND_DISPLAY unset) and
/// QT_QPA_PLATFORM unset, the "offscreen" platform is chosen first, so that programs run from cron can
/// draw. When none of the requested platform plugins can be found, returns null with `error` telling
/// which, instead of letting Qt abort the process. `argc` and `argv` must outlive the application.
std::unique_ptr<QGuiApplication> StartGuiApplication(int& argc, char** argv, std::string& error);
