#pragma once
// Where the review hands over to the download of the new version's files: the file list
// (frmDownloadFiles.strFileNames) and the new version text (frmDownloadFiles.strNewVer). The
// download dialog is shown modally and this returns when it has closed.
#include "core/PlotState.h"

#include <functional>
#include <string>

class QWidget;

namespace kurvo {

using DownloadFilesHandOver = std::function<void(PlotState& state, const std::string& strFileNames,
                                                 const std::string& strNewVer, QWidget* parent)>;

void ShowDownloadFiles(PlotState& state, const std::string& strFileNames,
                       const std::string& strNewVer, QWidget* parent);
// Tests observe the hand-over here; an empty function restores the program's own.
void SetDownloadFilesHandOver(DownloadFilesHandOver handOver);

} // namespace kurvo
