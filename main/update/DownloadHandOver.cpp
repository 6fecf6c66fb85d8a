#include "update/DownloadHandOver.h"

#include "update/frmDownloadFiles.h"

namespace kurvo {
namespace {

void ProgramHandOver(PlotState& state, const std::string& strFileNames,
                     const std::string& strNewVer, QWidget* parent) {
    frmDownloadFiles dialog(parent, state);
    dialog.strFileNames = strFileNames;
    dialog.strNewVer = strNewVer;
    dialog.exec();
}

const DownloadFilesHandOver kProgramHandOver = ProgramHandOver;

DownloadFilesHandOver& HandOver() {
    static DownloadFilesHandOver handOver = kProgramHandOver;
    return handOver;
}

} // namespace

void ShowDownloadFiles(PlotState& state, const std::string& strFileNames,
                       const std::string& strNewVer, QWidget* parent) {
    HandOver()(state, strFileNames, strNewVer, parent);
}

void SetDownloadFilesHandOver(DownloadFilesHandOver handOver) {
    HandOver() = handOver ? std::move(handOver) : kProgramHandOver;
}

} // namespace kurvo
