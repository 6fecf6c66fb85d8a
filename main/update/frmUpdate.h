#pragma once
// Login: the view of LoginCheck, which sends the user's name and password to the update
// server and, once logged in, asks for the server's newest version. A newer one closes this
// dialog and opens the review.
#include "update/DialogPrompts.h"
#include "update/InstalledProgram.h"
#include "update/LoginCheck.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kurvo {

class frmUpdate : public QDialog, private LoginCheck::View {
    Q_OBJECT
  public:
    frmUpdate(QWidget* parent, InstalledProgram& program, Prompts& prompts, UpdateSource updates);

    // Enables or disables the fields and buttons; enabling also empties both fields.
    void EnableLogin(bool enabled) override;
    void CheckVersion() { check_.CheckVersion(); }
    // True once the dialog has been closed rather than hidden.
    bool Closed() const { return closed_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void NewerVersion(const std::string& version) override;

    InstalledProgram& program_;
    QLineEdit* txtUserName_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    DialogPrompts prompts_;
    UpdateSource updates_;
    LoginCheck check_;
    bool closed_ = false;
};

} // namespace kurvo
