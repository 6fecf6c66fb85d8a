#include "output/mdlSaveAs.h"

#include "plot/Surface.h"
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

namespace kurvo {
namespace {

// The file-type entries in the order shown, the first chosen at the start.
const std::pair<const char*, PictureFormat> kFileTypes[] = {
    {"BMP Files (*.BMP)", PictureFormat::Bmp},
    {"PNG Files (*.PNG)", PictureFormat::Png},
    {"SVG Files (*.SVG)", PictureFormat::Svg},
    {"PDF Files (*.PDF)", PictureFormat::Pdf},
};

} // namespace

SaveDialogChoice RunSaveDialog(QWidget* owner, const QString& initialFolder,
                               const QStringList& fileTypes) {
    // Qt's own dialog rather than a desktop portal: only here can the file-type entries be kept
    // plain labels.
    QFileDialog dialog(owner);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(initialFolder);
    dialog.setNameFilters(fileTypes);
    // Qt reads "*.BMP" out of a label and would hide other files, and choosing an entry would
    // rewrite a typed extension to its own; the entries are labels and must do neither.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({});
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::disconnect(types, &QComboBox::activated, nullptr, nullptr);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return {files.isEmpty() ? QString() : files.first(),
            std::max(0, static_cast<int>(fileTypes.indexOf(dialog.selectedNameFilter())))};
}

QString ShowSaveDialog(Prompts& prompts, QWidget* owner, const QString& initialFolder,
                       PictureFormat* chosen) {
    QStringList labels;
    for (const auto& [label, format] : kFileTypes)
        labels << QString::fromLatin1(label);
    const SaveDialogChoice choice = prompts.SaveDialog(owner, initialFolder, labels);
    if (chosen) {
        const bool known = choice.FileType >= 0 && choice.FileType < std::ssize(kFileTypes);
        *chosen = kFileTypes[known ? choice.FileType : 0].second;
    }
    QString name = choice.Name;
    name.remove(QChar(u'\0'));
    while (name.startsWith(u' '))
        name.remove(0, 1);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

void ExportPicture(QWidget* owner, Prompts& prompts, const std::string& appFolder,
                   const Surface& field, const VectorPicture& vector) {
    PictureFormat chosen{};
    const QString name = ShowSaveDialog(prompts, owner, QString::fromStdString(appFolder), &chosen);
    if (name.isEmpty()) return;
    const std::filesystem::path path(QFile::encodeName(name).toStdString());
    // A name typed with a picture's extension means that format whatever entry is chosen; the
    // entry decides for any other name, which is used as typed.
    const PictureFormat format = FormatOfName(path).value_or(chosen);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored) &&
        prompts.MsgBox(
            QStringLiteral("The file '%1' already exists. Would You like to overwrite it?")
                .arg(name),
            vbYesNo + vbQuestion, QStringLiteral("File Exists!"), owner) != vbYes)
        return;
    try {
        WritePicture(path, format, field.Image(), vector);
    } catch (const std::exception& e) {
        prompts.MsgBox(QStringLiteral("The picture could not be saved to '%1': %2")
                           .arg(name, QString::fromLocal8Bit(e.what())),
                       vbCritical, QStringLiteral("Error!"), owner);
    }
}

} // namespace kurvo
