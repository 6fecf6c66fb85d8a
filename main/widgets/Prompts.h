#pragma once
// Everything the forms ask the user through a system or modal dialog: message boxes, the save
// dialog, the colour dialog and the printer choice. The application shell makes the one object
// with the real dialogs behind it (app/ShellPrompts.h) and hands it to every form that asks;
// tests hand in one that answers from a script and records what was asked.
#include "core/MessagePrompts.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

namespace kurvo {

struct SaveDialogChoice {
    QString Name;     // the raw name the dialog leaves; empty on cancel
    int FileType = 0; // the index of the file-type entry chosen
};

class Prompts : public MessagePrompts {
  public:
    // A modal message box over owner (the active window when there is none); the text and
    // the title are shown as plain text, whatever they hold.
    virtual int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) = 0;
    // The save dialog opened in initialFolder with the file-type entries given, the first
    // chosen at the start.
    virtual SaveDialogChoice SaveDialog(QWidget* owner, const QString& initialFolder,
                                        const QStringList& fileTypes) = 0;
    // The colour dialog: the colour chosen, or nothing for Cancel.
    virtual std::optional<QColor> ColourDialog(QWidget* owner) = 0;
    // The printer dialog on the installed printers, which leaves the confirmed one in selected.
    virtual void ChoosePrinter(QWidget* owner, std::optional<std::string>& selected) = 0;

    // The Qt-free side asks over no particular window.
    int Message(const std::string& text, int style, const std::string& title) final {
        return MsgBox(QString::fromStdString(text), style, QString::fromStdString(title), nullptr);
    }
};

} // namespace kurvo
