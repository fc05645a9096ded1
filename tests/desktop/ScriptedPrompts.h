// Internal: prompts answered from a script, for widget tests: no box is ever shown.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "desktop/Prompts.h"

/// Each question takes the next answer of its queue; a question with no answer left fails the test and
/// gets the cautious answer (Cancel, nothing chosen). Every text shown or asked is kept in `shown`.
class ScriptedPrompts : public Prompts {
  public:
    std::deque<Answer> answers;                // AskYesNo, AskYesNoCancel
    std::deque<int> choices;                   // Choose
    std::deque<std::optional<QString>> texts;  // AskText (nullopt: cancelled)
    std::deque<QString> files;                 // OpenFile, SaveFile, ChooseFolder ("" cancelled)
    std::deque<bool> prints;                   // Print
    QStringList shown;

    void Inform(const QString& text) override { shown << text; }
    void Warn(const QString& text) override { shown << text; }
    Answer AskYesNo(const QString& text) override { return Next(answers, text, Answer::No); }
    Answer AskYesNoCancel(const QString& text) override { return Next(answers, text, Answer::Cancel); }
    int Choose(const QString&, const QString& text, const QStringList&) override {
        return Next(choices, text, -1);
    }
    bool AskText(const QString&, const QString& label, QString& text) override {
        std::optional<QString> answer = Next(texts, label, std::optional<QString>());
        if (answer)
            text = *answer;
        return answer.has_value();
    }
    QString OpenFile(const QString& title, const QString&, const QString&) override {
        return Next(files, title, QString());
    }
    QString SaveFile(const QString& title, const QString&, const QString&) override {
        return Next(files, title, QString());
    }
    QString ChooseFolder(const QString& title, const QString&) override {
        return Next(files, title, QString());
    }
    bool Print(QPrinter&) override { return Next(prints, QString("print"), false); }
    void About(const QString& text) override { shown << text; }

    /// True when nothing scripted is left over.
    bool AllUsed() const {
        return answers.empty() && choices.empty() && texts.empty() && files.empty() && prints.empty();
    }

  private:
    template <typename T>
    T Next(std::deque<T>& queue, const QString& text, T fallback) {
        shown << text;
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected prompt: " << text.toStdString();
            return fallback;
        }
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};
