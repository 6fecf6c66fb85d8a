#include "update/DownloadHandOver.h"

namespace kurvo {
namespace {

// The program's own download dialog; none is built yet.
const DownloadFilesHandOver kProgramHandOver = nullptr;

DownloadFilesHandOver& HandOver() {
    static DownloadFilesHandOver handOver = kProgramHandOver;
    return handOver;
}

} // namespace

void ShowDownloadFiles(PlotState& state, const std::string& strFileNames,
                       const std::string& strNewVer, QWidget* parent) {
    if (HandOver()) HandOver()(state, strFileNames, strNewVer, parent);
}

bool DownloadFilesAvailable() {
    return static_cast<bool>(HandOver());
}

void SetDownloadFilesHandOver(DownloadFilesHandOver handOver) {
    HandOver() = handOver ? std::move(handOver) : kProgramHandOver;
}

} // namespace kurvo
