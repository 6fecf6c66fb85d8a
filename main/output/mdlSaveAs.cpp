#include "output/mdlSaveAs.h"

#include "plot/Surface.h"
#include "widgets/MsgBox.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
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

SaveDialogAnswerer& Answerer() {
    static SaveDialogAnswerer answerer;
    return answerer;
}

QString RunSaveDialog(QWidget* owner, const QString& initialFolder, PictureFormat& chosen) {
    // Qt's own dialog rather than a desktop portal: only here can the file-type entries be kept
    // plain labels.
    QFileDialog dialog(owner);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(initialFolder);
    QStringList labels;
    for (const auto& [label, format] : kFileTypes)
        labels << QString::fromLatin1(label);
    dialog.setNameFilters(labels);
    // Qt reads "*.BMP" out of a label and would hide other files, and choosing an entry would
    // rewrite a typed extension to its own; the entries are labels and must do neither.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({});
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::disconnect(types, &QComboBox::activated, nullptr, nullptr);
    if (dialog.exec() != QDialog::Accepted) return {};
    for (const auto& [label, format] : kFileTypes)
        if (dialog.selectedNameFilter() == QLatin1String(label)) chosen = format;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

void SetSaveDialogAnswerer(SaveDialogAnswerer answerer) {
    Answerer() = std::move(answerer);
}

QString ShowSaveDialog(QWidget* owner, const QString& initialFolder, PictureFormat* chosen) {
    PictureFormat format = kFileTypes[0].second;
    QString name =
        Answerer() ? Answerer()(owner, initialFolder) : RunSaveDialog(owner, initialFolder, format);
    if (chosen) *chosen = format;
    name.remove(QChar(u'\0'));
    while (name.startsWith(u' '))
        name.remove(0, 1);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

void ExportPicture(QWidget* owner, const std::string& appFolder, const Surface& field,
                   const VectorPicture& vector) {
    PictureFormat chosen{};
    const QString name = ShowSaveDialog(owner, QString::fromStdString(appFolder), &chosen);
    if (name.isEmpty()) return;
    const std::filesystem::path path(QFile::encodeName(name).toStdString());
    // A name typed with a picture's extension means that format whatever entry is chosen; the
    // entry decides for any other name, which is used as typed.
    const PictureFormat format = FormatOfName(path).value_or(chosen);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored) &&
        MsgBox(QStringLiteral("The file '%1' already exists. Would You like to overwrite it?")
                   .arg(name),
               vbYesNo + vbQuestion, QStringLiteral("File Exists!"), owner) != vbYes)
        return;
    try {
        WritePicture(path, format, field.Image(), vector);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("The picture could not be saved to '%1': %2")
                   .arg(name, QString::fromLocal8Bit(e.what())),
               vbCritical, QStringLiteral("Error!"), owner);
    }
}

} // namespace kurvo
