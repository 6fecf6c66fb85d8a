#pragma once
// The prompts a test hands to the forms in place of the real dialogs: each prompt is recorded as
// the user would have seen it, in order, and answered from the script.
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kurvo::test {

struct Asked {
    enum Kind { Message, SaveDialog, ColourDialog, PrinterChoice };
    Kind What = Message;
    QWidget* Owner = nullptr;
    // A message box: its text, style and title.
    QString Text;
    int Style = 0;
    QString Title;
    // The save dialog: the folder it opens in and its file-type entries.
    QString Folder;
    QStringList FileTypes;
    // The printer choice: the printer chosen when it opened.
    std::optional<std::string> Printer;
};

class ScriptedPrompts : public Prompts {
  public:
    // The answers. Unset, a message box gets its default button (the first of its set, as
    // Enter gives), the dialogs are cancelled and the printer choice is left as it was.
    std::function<int(const QString& text, int style, const QString& title)> AnswerMessage;
    std::function<SaveDialogChoice(const QString& initialFolder, const QStringList& fileTypes)>
        AnswerSave;
    std::function<std::optional<QColor>()> AnswerColour;
    // The printer confirmed; nothing leaves the choice as it was.
    std::function<std::optional<std::string>(const std::optional<std::string>& chosen)>
        AnswerPrinter;

    // Everything asked, in order.
    std::vector<Asked> Seen;

    std::vector<Asked> Of(Asked::Kind kind) const {
        std::vector<Asked> found;
        for (const Asked& asked : Seen)
            if (asked.What == kind) found.push_back(asked);
        return found;
    }

    int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) override {
        Asked asked = Ask(Asked::Message, owner);
        asked.Text = text, asked.Style = style, asked.Title = title;
        Seen.push_back(asked);
        return AnswerMessage ? AnswerMessage(text, style, title) : DefaultButton(style);
    }
    SaveDialogChoice SaveDialog(QWidget* owner, const QString& initialFolder,
                                const QStringList& fileTypes) override {
        Asked asked = Ask(Asked::SaveDialog, owner);
        asked.Folder = initialFolder, asked.FileTypes = fileTypes;
        Seen.push_back(asked);
        return AnswerSave ? AnswerSave(initialFolder, fileTypes) : SaveDialogChoice{};
    }
    std::optional<QColor> ColourDialog(QWidget* owner) override {
        Seen.push_back(Ask(Asked::ColourDialog, owner));
        return AnswerColour ? AnswerColour() : std::nullopt;
    }
    void ChoosePrinter(QWidget* owner, std::optional<std::string>& selected) override {
        Asked asked = Ask(Asked::PrinterChoice, owner);
        asked.Printer = selected;
        Seen.push_back(asked);
        if (!AnswerPrinter) return;
        if (std::optional<std::string> chosen = AnswerPrinter(selected)) selected = chosen;
    }

    static Asked Ask(Asked::Kind what, QWidget* owner) {
        Asked asked;
        asked.What = what, asked.Owner = owner;
        return asked;
    }
    static int DefaultButton(int style) {
        switch (style & 0x0F) {
        case vbAbortRetryIgnore:
            return vbAbort;
        case vbYesNoCancel:
        case vbYesNo:
            return vbYes;
        case vbRetryCancel:
            return vbRetry;
        case vbCancelTryContinue:
            return vbCancel;
        default:
            return vbOK;
        }
    }
};

} // namespace kurvo::test
