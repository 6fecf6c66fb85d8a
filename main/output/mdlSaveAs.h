#pragma once
// Export: the save dialog with its fixed settings, and the command that writes the field's
// picture to the file the user names, as BMP, PNG, SVG or PDF.
#include "output/PictureFiles.h"

#include <QString>
#include <QStringList>
#include <string>

class QWidget;

namespace kurvo {

class Prompts;
class Surface;
struct SaveDialogChoice;

// The file name the user chose in the prompts' save dialog, NULs removed and surrounding spaces
// trimmed; empty on cancel. The file-type entries are "BMP Files (*.BMP)" (the first and chosen
// one), "PNG Files (*.PNG)", "SVG Files (*.SVG)" and "PDF Files (*.PDF)". chosen, when given,
// gets the format of the entry chosen.
QString ShowSaveDialog(Prompts& prompts, QWidget* owner, const QString& initialFolder,
                       PictureFormat* chosen = nullptr);

// The real save dialog behind the prompts. Its file-type entries are labels only: every file
// stays listed and no extension is added or replaced.
SaveDialogChoice RunSaveDialog(QWidget* owner, const QString& initialFolder,
                               const QStringList& fileTypes);

// The Export command: the field's persistent picture in the format the name's extension names
// (.bmp, .png, .svg, .pdf in either case), else in that of the file-type entry chosen. A file
// that cannot be written is reported in a message box; an existing picture survives a failed
// export whole.
// The save dialog opens in appFolder, the program's folder.
void ExportPicture(QWidget* owner, Prompts& prompts, const std::string& appFolder,
                   const Surface& field, const VectorPicture& vector);

} // namespace kurvo
