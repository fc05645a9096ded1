/*
 * Creates the QGuiApplication only after checking that a platform plugin for one of the wanted
 * platforms exists. With no platform and no display set, it chooses "offscreen". The wanted names
 * come from QT_QPA_PLATFORM, or else are wayland (when WAYLAND_DISPLAY is set) and xcb. Each name
 * is matched against the keys in plugin metadata, and plugins are never loaded.
 */
#include "report/charts/GuiStartup.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include <cstdlib>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return value != nullptr && *value != '\0';
}

/// The folders Qt searches for platform plugins.
QStringList PlatformPluginFolders() {
    QStringList folders;
    if (IsSet("QT_QPA_PLATFORM_PLUGIN_PATH")) {
        folders << QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"));
    }
    for (const QString& path : QCoreApplication::libraryPaths()) {
        folders << path + QStringLiteral("/platforms");
    }
    // Qt's built-in plugin folder is searched last, after the environment's path and the
    // application's library paths.
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

/// True when a plugin in one of the folders declares `key` (read from its metadata, without loading it).
bool HasPlatformPlugin(const QString& key) {
    for (const QString& folder : PlatformPluginFolders()) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta =
                QPluginLoader(dir.filePath(file)).metaData().value(QStringLiteral("MetaData")).toObject();
            for (const auto& declared : meta.value(QStringLiteral("Keys")).toArray()) {
                // Keys are compared without case, so "XCB" in the variable matches a plugin
                // declaring "xcb".
                if (declared.toString().compare(key, Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<QGuiApplication> StartGuiApplication(int& argc, char** argv, std::string& error) {
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        // The final argument 1 overwrites; the variable was just found unset or empty.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // QT_QPA_PLATFORM may list several platforms ("a;b"), each with arguments after ":".
    QStringList wanted;
    if (IsSet("QT_QPA_PLATFORM")) {
        for (const QString& entry :
             QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM")).split(QLatin1Char(';'))) {
            // Keeps only the name before ":", so "offscreen:fontengine=x" is looked up as
            // "offscreen".
            wanted << entry.section(QLatin1Char(':'), 0, 0);
        }
    } else {
        if (IsSet("WAYLAND_DISPLAY")) {
            wanted << QStringLiteral("wayland");
        }
        // xcb is always tried as the fallback, after wayland when that display is set.
        wanted << QStringLiteral("xcb");
    }
    for (const QString& platform : wanted) {
        if (HasPlatformPlugin(platform)) {
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    // Lists every name tried, joined with ";", for example "wayland;xcb".
    error = "Qt platform plugin not found: " + wanted.join(QLatin1Char(';')).toStdString();
    return nullptr;
}
