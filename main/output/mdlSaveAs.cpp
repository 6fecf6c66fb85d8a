#include "output/mdlSaveAs.h"

#include "core/PlotState.h"
#include "plot/Surface.h"
#include "widgets/MsgBox.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <exception>
#include <filesystem>

namespace kurvo {
namespace {

SaveDialogAnswerer& Answerer() {
    static SaveDialogAnswerer answerer;
    return answerer;
}

QString RunSaveDialog(QWidget* owner, const QString& initialFolder) {
    // Qt's own dialog rather than a desktop portal: only here can the file-type entry be kept a
    // plain label.
    QFileDialog dialog(owner);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(initialFolder);
    dialog.setNameFilter(QStringLiteral("BMP Files (*.BMP)"));
    // Qt reads "*.BMP" out of the label and would hide other files, and choosing the entry again
    // would rewrite a typed extension to BMP; the entry is a label and must do neither.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({});
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::disconnect(types, &QComboBox::activated, nullptr, nullptr);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

void SetSaveDialogAnswerer(SaveDialogAnswerer answerer) {
    Answerer() = std::move(answerer);
}

QString ShowSaveDialog(QWidget* owner, const QString& initialFolder) {
    QString name =
        Answerer() ? Answerer()(owner, initialFolder) : RunSaveDialog(owner, initialFolder);
    name.remove(QChar(u'\0'));
    while (name.startsWith(u' '))
        name.remove(0, 1);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

void ExportAsBmp(QWidget* owner, const PlotState& state, const Surface& field) {
    const QString name = ShowSaveDialog(owner, QString::fromStdString(state.AppFolder));
    if (name.isEmpty()) return;
    const std::filesystem::path path(QFile::encodeName(name).toStdString());
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored) &&
        MsgBox(QStringLiteral("The file '%1' already exists. Would You like to overwrite it?")
                   .arg(name),
               vbYesNo + vbQuestion, QStringLiteral("File Exists!"), owner) != vbYes)
        return;
    try {
        SavePicture(field.Image(), path);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("The picture could not be saved to '%1': %2")
                   .arg(name, QString::fromLocal8Bit(e.what())),
               vbCritical, QStringLiteral("Error!"), owner);
    }
}

} // namespace kurvo
