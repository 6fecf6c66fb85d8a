#pragma once
// Login: sends the user's name and password to the update server and, once logged in, asks
// for the server's newest version. A newer one closes this dialog and opens the review.
//
// Choices made here:
// - A transfer that fails (the server down, refused, cut off) shows the server-down message
//   and enables the fields again, so the user is never left with a dead dialog.
// - An answer past 1 MiB ends its transfer and counts as the empty answer.
#include "core/PlotState.h"
#include "http/CDownload.h"
#include "update/DownloadEvents.h"
#include "update/TextAnswer.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kurvo {

class frmUpdate : public QDialog {
    Q_OBJECT
  public:
    frmUpdate(QWidget* parent, PlotState& state);

    // Enables or disables the fields and buttons; enabling also empties both fields.
    void EnableLogin(bool enabled);
    void CheckVersion();
    // True once the dialog has been closed rather than hidden.
    bool Closed() const { return closed_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void LoginCompleted();
    void VersionCompleted();
    void ServerDown();

    PlotState& state_;
    QLineEdit* txtUserName_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    DownloadEvents downloaderEvents_;
    DownloadEvents updateCheckerEvents_;
    CDownload downloader_;
    CDownload updateChecker_;
    TextAnswer responseText_;
    bool closed_ = false;
};

} // namespace kurvo
