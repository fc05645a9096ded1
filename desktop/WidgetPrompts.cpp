/*
 * Shows each prompt as a Qt message box or dialog, modal to the parent window. Every method first
 * asks Headless, which on the "offscreen" platform prints the text and makes the method return its
 * cautious answer without showing anything.
 */
#include "desktop/WidgetPrompts.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <cstdio>

#include "desktop/QuillmarkTexts.h"

bool WidgetPrompts::Headless(const QString& text) {
    // Only the platform name decides; any other platform shows real boxes.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return false;
    // An empty text writes nothing, so Print's headless check leaves standard error untouched.
    if (!text.isEmpty()) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
    }
    return true;
}

void WidgetPrompts::Inform(const QString& text) {
    if (!Headless(text))
        QMessageBox::information(m_pParent, qmtext::kAppName, text);
}

void WidgetPrompts::Warn(const QString& text) {
    if (!Headless(text))
        QMessageBox::warning(m_pParent, qmtext::kAppName, text);
}

Prompts::Answer WidgetPrompts::AskYesNo(const QString& text) {
    if (Headless(text))
        return Answer::No;
    return QMessageBox::question(m_pParent, qmtext::kAppName, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Prompts::Answer WidgetPrompts::AskYesNoCancel(const QString& text) {
    if (Headless(text))
        return Answer::Cancel;
    switch (QMessageBox::question(m_pParent, qmtext::kAppName, text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // A box closed with Escape or the window's close button is reported here as Cancel.
        default:
            return Answer::Cancel;
    }
}

int WidgetPrompts::Choose(const QString& title, const QString& text, const QStringList& buttons) {
    if (Headless(text))
        return -1;
    // NoButton leaves the box with only the given labels, in their order.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, m_pParent);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons)
        added.append(box.addButton(label, QMessageBox::AcceptRole));
    box.exec();
    // indexOf gives -1 when the clicked button is none of the added ones, the same answer the
    // headless run gives.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

bool WidgetPrompts::AskText(const QString& title, const QString& label, QString& text) {
    if (Headless(label))
        return false;
    bool ok = false;
    QString value = QInputDialog::getText(m_pParent, title, label, QLineEdit::Normal, text, &ok);
    // On Cancel, `text` keeps what the caller passed in as the default.
    if (ok)
        text = value;
    return ok;
}

QString WidgetPrompts::OpenFile(const QString& title, const QString& folder, const QString& filter) {
    // An empty path means nothing was chosen, as when the operator cancels the dialog.
    if (Headless(title))
        return {};
    return QFileDialog::getOpenFileName(m_pParent, title, folder, filter);
}

QString WidgetPrompts::SaveFile(const QString& title, const QString& initialPath, const QString& filter) {
    if (Headless(title))
        return {};
    return QFileDialog::getSaveFileName(m_pParent, title, initialPath, filter);
}

QString WidgetPrompts::ChooseFolder(const QString& title, const QString& folder) {
    if (Headless(title))
        return {};
    return QFileDialog::getExistingDirectory(m_pParent, title, folder);
}

bool WidgetPrompts::Print(QPrinter& printer) {
    if (Headless({}))
        return false;
    QPrintDialog dialog(&printer, m_pParent);
    return dialog.exec() == QDialog::Accepted;
}

void WidgetPrompts::About(const QString& text) {
    if (Headless(text))
        return;
    // Unlike the other boxes, the caption is the About menu text, not the program name.
    QMessageBox box(QMessageBox::Information, qmtext::kAboutMenu, text, QMessageBox::Close, m_pParent);
    box.exec();
}
