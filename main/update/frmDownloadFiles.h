#pragma once
// Performing Update: downloads the new version's files one after another into the program
// folder, each as its name + "_u", with a progress bar for the file being fetched. The update
// is counted as ready (UpdateReady) only once the last file has arrived whole, so a partial
// download is never swapped in at exit.
//
// A file whose length does not match its Content-Length is fetched again, at most three times
// in all, then given up with a message naming it. A transfer error, giving up, or the close box
// during a transfer (which cancels it) deletes the current entry's partial "_u" file; the dialog
// then stays open until the user closes it and nothing more is fetched.
//
// A program built with the publisher's key also fetches each file's signature (E.sig beside
// E.bin) once the file has arrived whole, and keeps the copy only when the signature verifies;
// otherwise the copy is deleted, the user told, and the update not made ready.
#include "core/PlotState.h"
#include "http/CDownload.h"
#include "update/DownloadEvents.h"
#include "update/TextAnswer.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;

namespace kurvo {

class SkinProgressBar;

class frmDownloadFiles : public QDialog, private CDownloadEvents {
    Q_OBJECT
  public:
    frmDownloadFiles(QWidget* parent, PlotState& state);

    // Set by the review before the dialog is shown: the file list and the new version text.
    std::string strFileNames;
    std::string strNewVer;

    // Reads the list and starts the first file, then shows the dialog modally; an incorrect
    // list is reported and the dialog not shown.
    int exec() override;

    static constexpr int kAttempts = 3;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    bool Load();
    void StartCurrentEntry();
    // The current entry's copy is whole: on to its signature, or to the next entry.
    void EntryArrived();
    void NextEntry();
    void SignatureArrived(bool transferred);
    std::string CurrentFile() const;
    // Ends the current entry's fetch, cancelling a transfer that still runs, and deletes its
    // partial copy.
    void StopRun();

    void Starting(int32_t fileSize, const std::string& header) override;
    void DataArrival(int32_t bytesTotal) override;
    void Error(int16_t number, const std::string& description) override;
    void Completed() override;

    PlotState& state_;
    QLabel* lblDoingNow_ = nullptr;
    QLabel* lblFileName_ = nullptr;
    SkinProgressBar* pbPercentage_ = nullptr;
    CDownload fileDownloader_;
    CDownload signatureDownloader_;
    DownloadEvents signatureEvents_;
    TextAnswer signature_;
    std::vector<std::string> fileList_;
    size_t fileIndex_ = 0;
    int attempts_ = 0;     // fetches of the current entry so far
    bool running_ = false; // an entry is being fetched: its copy may be partial
};

} // namespace kurvo
