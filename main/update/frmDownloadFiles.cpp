/*
 * Shows the progress of an update's downloads while run_ carries them out. exec hands run_ the
 * file list and version, so strFileNames and strNewVer must be set before it; the File... methods
 * then move the bar and the text, and UpdateCompleted ends the dialog as accepted. Closing or
 * rejecting it stops the run first.
 */
#include "update/frmDownloadFiles.h"

#include "core/Numbers.h"
#include "widgets/FixedDialog.h"
#include "widgets/SkinProgressBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <algorithm>
#include <utility>

namespace kurvo {

frmDownloadFiles::frmDownloadFiles(QWidget* parent, InstalledProgram& program, Prompts& prompts,
                                   UpdateSource updates)
    : QDialog(parent), prompts_(prompts, this),
      run_(std::move(updates), prompts_, *this, program.AppFolder, program.UpdateReady) {
    SetUpFixedDialog(*this, parent, "Performing Update...", 4680, 1545);
    lblDoingNow_ = new QLabel("Downloading File:", this);
    lblDoingNow_->setObjectName("lblDoingNow");
    lblDoingNow_->setGeometry(TwipsRect(120, 120, 4335, 255));
    lblFileName_ = new QLabel(this);
    lblFileName_->setObjectName("lblFileName");
    lblFileName_->setGeometry(TwipsRect(120, 480, 4455, 495));
    lblFileName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pbPercentage_ = new SkinProgressBar(prompts_.Shared(), this);
    pbPercentage_->setObjectName("pbPercentage");
    pbPercentage_->setGeometry(TwipsRect(120, 1200, 4455, 180));
    pbPercentage_->SetMax(1);
    pbPercentage_->SetValue(0);
}

int frmDownloadFiles::exec() {
    // When Start returns false the dialog never appears and the caller gets Rejected, the same
    // answer as for a cancelled update.
    return run_.Start(strFileNames, strNewVer) ? QDialog::exec() : QDialog::Rejected;
}

void frmDownloadFiles::FileStarting(int32_t fileSize) {
    // The value goes back to 0 first, so the last file's count never stands above a smaller new
    // maximum.
    pbPercentage_->SetValue(0);
    pbPercentage_->SetMax(fileSize);
}

void frmDownloadFiles::FileProgress(const std::string& entry, int32_t bytesTotal) {
    // The sum is taken in 64 bits so that it cannot overflow, then capped: 900 plus 200 with a
    // maximum of 1000 shows 1000.
    const int64_t sum = int64_t{pbPercentage_->Value()} + bytesTotal;
    pbPercentage_->SetValue(static_cast<int32_t>(std::min<int64_t>(sum, pbPercentage_->Max())));
    const int32_t value = pbPercentage_->Value();
    const int32_t max = pbPercentage_->Max();
    // The division is done in double; in integers 1 of 3 would give 0 instead of 33 percent.
    const int16_t percent = ToInt16HalfEven(static_cast<double>(value) / max * 100);
    lblFileName_->setText(QString("%1\n%2% (%3/%4)")
                              .arg(QString::fromStdString(entry))
                              .arg(percent)
                              .arg(value)
                              .arg(max));
    // The pass may deliver the next piece, and so come back here: a pass inside a pass would
    // nest once per piece of a fast body, each level holding its piece, until the stack ends.
    if (passing_) return;
    passing_ = true;
    // A click on the close button is handled inside this call, so the run may already be stopped
    // when it returns.
    QApplication::processEvents();
    passing_ = false;
}

void frmDownloadFiles::FileEnded(bool whole) {
    setWindowTitle(whole ? "=" : "<>");
}

void frmDownloadFiles::UpdateCompleted() {
    lblDoingNow_->setText("Update Completed!");
    accept();
}

// This replaces QDialog's own handler, which would go through reject, so the run has to be stopped
// here as well.
void frmDownloadFiles::closeEvent(QCloseEvent* event) {
    run_.Stop();
    event->accept();
}

// Esc arrives here without a close event.
void frmDownloadFiles::reject() {
    run_.Stop();
    QDialog::reject();
}

} // namespace kurvo
