#pragma once
// Export: the save dialog with its fixed settings, and the command that writes the field's
// picture to the file the user names, as BMP, PNG, SVG or PDF.
#include "output/PictureFiles.h"

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace kurvo {

class Surface;

// The file name the user chose, NULs removed and surrounding spaces trimmed; empty on cancel.
// The file-type entries "BMP Files (*.BMP)" (the first and chosen one), "PNG Files (*.PNG)",
// "SVG Files (*.SVG)" and "PDF Files (*.PDF)" are labels only: every file stays listed and no
// extension is added or replaced. chosen, when given, gets the format of the entry chosen.
QString ShowSaveDialog(QWidget* owner, const QString& initialFolder,
                       PictureFormat* chosen = nullptr);

// Tests answer the save dialog through this hook in place of a person; it gets what the dialog
// would get and returns the raw name the dialog would leave, with the first entry chosen.
using SaveDialogAnswerer = std::function<QString(QWidget* owner, const QString& initialFolder)>;
void SetSaveDialogAnswerer(SaveDialogAnswerer answerer);

// The Export command: the field's persistent picture in the format the name's extension names
// (.bmp, .png, .svg, .pdf in either case), else in that of the file-type entry chosen. A file
// that cannot be written is reported in a message box; an existing picture survives a failed
// export whole.
// The save dialog opens in appFolder, the program's folder.
void ExportPicture(QWidget* owner, const std::string& appFolder, const Surface& field,
                   const VectorPicture& vector);

} // namespace kurvo
