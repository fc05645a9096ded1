// Public: every modal question and dialog of Quillmark goes through this interface, so that tests can
// answer them from a script and no box ever waits for a person in a test.
#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

class Prompts {
  public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    virtual void Inform(const QString& text) = 0;
    virtual void Warn(const QString& text) = 0;
    /// Yes or No.
    virtual Answer AskYesNo(const QString& text) = 0;
    /// Yes, No or Cancel (also when the box is closed).
    virtual Answer AskYesNoCancel(const QString& text) = 0;
    /// A box with one button per entry of `buttons`; the index of the one pressed, -1 when closed.
    virtual int Choose(const QString& title, const QString& text, const QStringList& buttons) = 0;
    /// A one-line text field holding `text`; false when cancelled (`text` then unchanged).
    virtual bool AskText(const QString& title, const QString& label, QString& text) = 0;
    /// The chosen file or folder; empty when cancelled. `filter` as QFileDialog takes it.
    virtual QString OpenFile(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString SaveFile(const QString& title, const QString& initialPath, const QString& filter) = 0;
    virtual QString ChooseFolder(const QString& title, const QString& folder) = 0;
    /// The print dialog on `printer`; false when cancelled.
    virtual bool Print(QPrinter& printer) = 0;
    virtual void About(const QString& text) = 0;
};
