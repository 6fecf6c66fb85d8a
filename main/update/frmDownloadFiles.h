#pragma once
// Performing Update: the view of FileDownload, which downloads the new version's files one
// after another and stages them for the updater, with a progress bar for the file being
// fetched. The close box and Esc end the run, leaving nothing of it behind; a run that stops
// on an error keeps the dialog open until the user closes it.
//
// The bar is never handed a value it would refuse, since its message would come once per piece
// of data: only an answer with a Content-Length gets as far as its body, and no body goes past
// it.
#include "update/DialogPrompts.h"
#include "update/FileDownload.h"
#include "update/InstalledProgram.h"

#include <QDialog>
#include <string>

class QLabel;

namespace kurvo {

class SkinProgressBar;

class frmDownloadFiles : public QDialog, private FileDownload::View {
    Q_OBJECT
  public:
    frmDownloadFiles(QWidget* parent, InstalledProgram& program, Prompts& prompts,
                     UpdateSource updates);

    // Set by the review before the dialog is shown: the file list and the new version text.
    std::string strFileNames;
    std::string strNewVer;

    // Reads the list and starts the first file, then shows the dialog modally; an incorrect
    // list is reported and the dialog not shown.
    int exec() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void FileStarting(int32_t fileSize) override;
    void FileProgress(const std::string& entry, int32_t bytesTotal) override;
    void FileEnded(bool whole) override;
    void UpdateCompleted() override;

    QLabel* lblDoingNow_ = nullptr;
    QLabel* lblFileName_ = nullptr;
    SkinProgressBar* pbPercentage_ = nullptr;
    DialogPrompts prompts_;
    FileDownload run_;
    bool passing_ = false; // inside the event pass of a piece
};

} // namespace kurvo
