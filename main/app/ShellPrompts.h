#pragma once
// The program's prompts: the real dialogs behind everything the forms ask the user. main.cpp
// makes the one object and hands it to the main window, which hands it on to each form.
#include "widgets/Prompts.h"

namespace kurvo {

class ShellPrompts : public Prompts {
  public:
    int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) override;
    SaveDialogChoice SaveDialog(QWidget* owner, const QString& initialFolder,
                                const QStringList& fileTypes) override;
    std::optional<QColor> ColourDialog(QWidget* owner) override;
    // frmSelectPrinter on the system's printers.
    void ChoosePrinter(QWidget* owner, std::optional<std::string>& selected) override;
};

} // namespace kurvo
