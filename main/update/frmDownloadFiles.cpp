#include "update/frmDownloadFiles.h"

#include "core/Numbers.h"
#include "platform/PendingUpdate.h"
#include "platform/PlainFileName.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateRequests.h"
#include "update/UpdateSignature.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/SkinProgressBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <algorithm>
#include <filesystem>
#include <limits>

namespace kurvo {
namespace {

QString Text(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

} // namespace

frmDownloadFiles::frmDownloadFiles(QWidget* parent, PlotState& state)
    : QDialog(parent), state_(state) {
    SetUpFixedDialog(*this, parent, "Performing Update...", 4680, 1545);
    lblDoingNow_ = new QLabel("Downloading File:", this);
    lblDoingNow_->setObjectName("lblDoingNow");
    lblDoingNow_->setGeometry(TwipsRect(120, 120, 4335, 255));
    lblFileName_ = new QLabel(this);
    lblFileName_->setObjectName("lblFileName");
    lblFileName_->setGeometry(TwipsRect(120, 480, 4455, 495));
    lblFileName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pbPercentage_ = new SkinProgressBar(this);
    pbPercentage_->setObjectName("pbPercentage");
    pbPercentage_->setGeometry(TwipsRect(120, 1200, 4455, 180));
    pbPercentage_->SetMax(1);
    pbPercentage_->SetValue(0);
    fileDownloader_.SetEvents(this);
    // A signature is one line: an endless answer counts as empty and so as no signature.
    CollectTextAnswer(
        signatureDownloader_, signatureEvents_, signature_, [this] { SignatureArrived(true); },
        [this] { SignatureArrived(false); });
}

int frmDownloadFiles::exec() {
    return Load() ? QDialog::exec() : QDialog::Rejected;
}

bool frmDownloadFiles::Load() {
    const FileList list = ReadFileList(strFileNames);
    fileList_ = list.Entries;
    fileDownloader_.SetDownloadToFile(true);
    fileIndex_ = list.First;
    // Every entry names a file directly in the program folder, and its copy must be one the
    // updater swaps in: no empty name, no "." or "..", no separators or control characters.
    const bool plain =
        !list.Incorrect && std::all_of(fileList_.begin() + static_cast<long>(fileIndex_),
                                       fileList_.end(), IsPlainFileName);
    if (!plain) {
        MsgBox("The list of files to be downloaded is incorrectly populated!\r\n" +
                   Text(PleaseContact() + "!"),
               vbOKOnly + vbCritical, "Incorrect file list!", this);
        return false;
    }
    StartCurrentEntry();
    return true;
}

std::string frmDownloadFiles::CurrentFile() const {
    return LocalFileName(state_.AppFolder, fileList_[fileIndex_]);
}

void frmDownloadFiles::StartCurrentEntry() {
    ++attempts_;
    running_ = true;
    fileDownloader_.Download(FileURL(strNewVer, fileList_[fileIndex_]), CurrentFile());
}

void frmDownloadFiles::StopRun() {
    if (!running_) return;
    running_ = false;
    fileDownloader_.Cancel();
    signatureDownloader_.Cancel();
    std::error_code ignored;
    std::filesystem::remove(CurrentFile(), ignored);
}

void frmDownloadFiles::Starting(int32_t, const std::string&) {
    pbPercentage_->SetValue(0);
    pbPercentage_->SetMax(fileDownloader_.FileSize());
}

void frmDownloadFiles::DataArrival(int32_t bytesTotal) {
    const int64_t sum = int64_t{pbPercentage_->Value()} + bytesTotal;
    pbPercentage_->SetValue(
        static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
    const int32_t value = pbPercentage_->Value();
    const int32_t max = pbPercentage_->Max();
    const int16_t percent = ToInt16HalfEven(static_cast<double>(value) / max * 100);
    lblFileName_->setText(QString("%1\n%2% (%3/%4)")
                              .arg(Text(fileList_[fileIndex_]))
                              .arg(percent)
                              .arg(value)
                              .arg(max));
    QApplication::processEvents();
}

void frmDownloadFiles::Error(int16_t number, const std::string& description) {
    StopRun();
    MsgBox(QString("An error occured!\r\n%1 - %2").arg(number).arg(Text(description)),
           vbOKOnly + vbCritical, "Error!", this);
}

void frmDownloadFiles::Completed() {
    std::error_code error;
    const auto length = std::filesystem::file_size(CurrentFile(), error);
    const bool good = !error && length == static_cast<uintmax_t>(pbPercentage_->Max());
    setWindowTitle(good ? "=" : "<>");
    if (good) {
        attempts_ = 0;
        EntryArrived();
        return;
    }
    if (attempts_ < kAttempts) {
        StartCurrentEntry();
        return;
    }
    StopRun();
    MsgBox("The file '" + Text(fileList_[fileIndex_]) + "' did not arrive whole in " +
               QString::number(kAttempts) + " attempts!\r\n" + Text(PleaseContact() + "!"),
           vbOKOnly + vbCritical, "Error!", this);
}

void frmDownloadFiles::EntryArrived() {
    if (UpdatePublicKey().empty()) {
        NextEntry();
        return;
    }
    signatureDownloader_.Download(SignatureURL(strNewVer, fileList_[fileIndex_]));
}

void frmDownloadFiles::SignatureArrived(bool transferred) {
    if (!running_) return;
    // A key that does not decode verifies nothing: such a build accepts no update at all.
    const auto key = update::DecodePublicKey(UpdatePublicKey());
    if (transferred && key &&
        update::VerifyUpdateFile(*key, strNewVer, fileList_[fileIndex_], CurrentFile(),
                                 signature_.Text())) {
        NextEntry();
        return;
    }
    const QString name = Text(fileList_[fileIndex_]);
    StopRun();
    MsgBox("The file '" + name + "' of version " + Text(strNewVer) +
               " is not signed by the publisher of Kurvo.",
           vbOKOnly + vbCritical, "Update Error!", this);
}

void frmDownloadFiles::NextEntry() {
    if (fileIndex_ + 1 < fileList_.size()) {
        ++fileIndex_;
        StartCurrentEntry();
        return;
    }
    running_ = false;
    lblDoingNow_->setText("Update Completed!");
    const auto first = static_cast<std::ptrdiff_t>(ReadFileList(strFileNames).First);
    state_.UpdateReady = WriteManifestOfCopies(state_.AppFolder, strNewVer,
                                               {fileList_.begin() + first, fileList_.end()}) == 0;
    accept();
}

void frmDownloadFiles::closeEvent(QCloseEvent* event) {
    StopRun();
    event->accept();
}

void frmDownloadFiles::reject() {
    StopRun();
    QDialog::reject();
}

} // namespace kurvo
