// Quillmark: the desktop reporting program over the profile store.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "desktop/MainWindow.h"
#include "desktop/PreviewScreenshots.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/Screenshots.h"
#include "desktop/WidgetPrompts.h"
#include "platform/NamedMutex.h"
#include "profile/CProjectLists.h"
#include "profile/ProfilePaths.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Norvale");
    QApplication::setApplicationName("Quillmark");
    QApplication::setDesktopFileName("quillmark");
    WidgetPrompts prompts;

    // Held until the process ends. A lock that cannot be made at all (no runtime folder) does not keep
    // the operator from working.
    platform::NamedMutex instance;
    if (instance.Create("quillmark111") == platform::NamedMutex::Result::AlreadyExists) {
        prompts.Warn(qmtext::kAlreadyRunning);
        return 0;
    }

    CProjectLists lists(MainProfilePath(ProgramFolder()));
    lists.Load();

    MainWindow window(lists, prompts);
    prompts.SetParent(&window);
    window.show();

    // QUILLMARK_SCREENSHOTS=<folder>: save a picture of every page there and end (documentation).
    if (const char* folder = std::getenv("QUILLMARK_SCREENSHOTS"); folder && *folder) {
        QString target = QString::fromLocal8Bit(folder);
        QTimer::singleShot(300, &window, [&window, &lists, &prompts, target] {
            bool saved = SaveScreenshots(window, lists, target);
            saved = SavePreviewScreenshots(lists, prompts, target) && saved;
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
