/*
 * Forwards each question to the dialog routine or form that asks it and keeps no state between
 * calls, so a single object can serve all the forms.
 */
#include "app/ShellPrompts.h"

#include "output/frmSelectPrinter.h"
#include "output/mdlSaveAs.h"
#include "widgets/ChooseColour.h"
#include "widgets/MsgBox.h"

namespace kurvo {

int ShellPrompts::MsgBox(const QString& text, int style, const QString& title, QWidget* owner) {
    return RunMsgBox(text, style, title, owner);
}

SaveDialogChoice ShellPrompts::SaveDialog(QWidget* owner, const QString& initialFolder,
                                          const QStringList& fileTypes) {
    return RunSaveDialog(owner, initialFolder, fileTypes);
}

std::optional<QColor> ShellPrompts::ColourDialog(QWidget* owner) {
    return RunColourDialog(owner);
}

void ShellPrompts::ChoosePrinter(QWidget* owner, std::optional<std::string>& selected) {
    frmSelectPrinter dialog(owner, selected);
    // Blocks until the dialog closes; its result code is dropped, so a caller can learn of a
    // choice only through selected.
    dialog.exec();
}

} // namespace kurvo
