// Internal: what the tests of the statistics previews and the status page share: prompts that print to a
// PDF file, waiting for a modal window by name, and pixel probes.
#pragma once

#include <QApplication>
#include <QPrinter>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/desktop/QuillmarkTest.h"
#include "tests/support/CommandOutput.h"

/// The Print dialog answered from the script; an accepted print goes to the PDF file `pdf`.
class PdfPrompts : public ScriptedPrompts {
  public:
    QString pdf;
    bool Print(QPrinter& printer) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        documentName = printer.docName();
        return ScriptedPrompts::Print(printer);
    }
    QString documentName;
};

/// Polls the event loop until `done` holds; false after `seconds`.
inline bool WaitUntil(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QTest::qWait(5);
    }
    return true;
}

/// Runs `act` on the first modal window named `name` once it is up (polled from the event loop, so it
/// also finds windows that open inside a nested loop). A dialog still open afterwards is rejected.
inline void WhenModalNamed(const QString& name, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    QObject::connect(timer, &QTimer::timeout, [timer, name, act, started] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->reject();
        } else if (std::chrono::steady_clock::now() - *started > std::chrono::seconds(20)) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window " << name.toStdString();
        }
    });
    timer->start(5);
}

/// The output of a command line (poppler's pdfinfo and pdftotext).
inline std::string CommandOutput(const std::string& command) {
    return test_support::RunCommand(command).text;
}

inline int PdfPages(const std::string& path) {
    const std::string info = CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

inline std::string PdfText(const std::string& path) {
    return CommandOutput("pdftotext -layout '" + path + "' - 2>/dev/null");
}
