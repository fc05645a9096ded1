// Public: the prompts of the running program: Qt's message boxes and dialogs.
#pragma once

#include <QPointer>
#include <QWidget>

#include "desktop/Prompts.h"

/// Boxes are modal to the window given by SetParent. On a run without a display (the "offscreen"
/// platform) no box is shown: the text goes to standard error and every question gets its cautious
/// answer (No, Cancel, nothing chosen), so such a run never waits.
class WidgetPrompts : public Prompts {
  public:
    void SetParent(QWidget* parent) { m_pParent = parent; }

    void Inform(const QString& text) override;
    void Warn(const QString& text) override;
    Answer AskYesNo(const QString& text) override;
    Answer AskYesNoCancel(const QString& text) override;
    int Choose(const QString& title, const QString& text, const QStringList& buttons) override;
    bool AskText(const QString& title, const QString& label, QString& text) override;
    QString OpenFile(const QString& title, const QString& folder, const QString& filter) override;
    QString SaveFile(const QString& title, const QString& initialPath, const QString& filter) override;
    QString ChooseFolder(const QString& title, const QString& folder) override;
    bool Print(QPrinter& printer) override;
    void About(const QString& text) override;

  private:
    /// True (after writing `text` to standard error) when there is no display to show a box on.
    static bool Headless(const QString& text);

    QPointer<QWidget> m_pParent;
};
