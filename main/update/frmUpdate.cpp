/*
 * Runs the login as a sequence of two requests: OK locks the form and sends the name and password,
 * and a successful answer starts the version request. Both answers land in the one responseText_,
 * which works as long as the second request starts only after the first has been answered. Every
 * outcome other than a successful login unlocks the form, and a newer version hands over to the
 * review. closed_ lets the owner tell a closed dialog from one that Cancel merely hid.
 */
#include "update/frmUpdate.h"

#include "update/UpdateProtocol.h"
#include "update/UpdateRequests.h"
#include "update/frmUpdateReview.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kurvo {
namespace {

constexpr const char* kServerDown =
    "The AutoUpdate Server seems to be down. Please try at a later time!";

QLineEdit* AddField(QWidget* parent, const char* name, const char* caption, int top) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(TwipsRect(105, top + 15, 1080, 270));
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(TwipsRect(1290, top, 2325, 345));
    // The buddy makes the caption's "&" letter move the focus to the field.
    label->setBuddy(field);
    return field;
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, int left) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(TwipsRect(left, 1020, 1140, 390));
    return button;
}

} // namespace

frmUpdate::frmUpdate(QWidget* parent, PlotState& state)
    : QDialog(parent, kFixedDialogFlags), state_(state) {
    SetUpFixedDialog(*this, parent, "Login", 3750, 1545);
    // Needs the dialog's size, so it follows the set-up. On a 1920 by 1080 screen a dialog of 250
    // by 100 goes to (959 - 124, 539 - 49) = (835, 490). Without a screen the dialog is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    txtUserName_ = AddField(this, "txtUserName", "&User Name:", 135);
    txtUserName_->setMaxLength(15);
    txtPassword_ = AddField(this, "txtPassword", "&Password:", 525);
    txtPassword_->setEchoMode(QLineEdit::Password);
    // 42 is the character code of "*", shown in place of each typed character.
    txtPassword_->setStyleSheet("lineedit-password-character: 42");
    cmdOK_ = AddButton(this, "cmdOK", "OK", 495);
    cmdOK_->setDefault(true);
    cmdCancel_ = AddButton(this, "cmdCancel", "Cancel", 2100);
    connect(cmdOK_, &QPushButton::clicked, this, &frmUpdate::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmUpdate::cmdCancel_Click);

    CollectTextAnswer(
        downloader_, downloaderEvents_, responseText_, [this] { LoginCompleted(); },
        [this] { ServerDown(); });
    CollectTextAnswer(
        updateChecker_, updateCheckerEvents_, responseText_, [this] { VersionCompleted(); },
        [this] { ServerDown(); });
}

void frmUpdate::EnableLogin(bool enabled) {
    // Cancel is locked too, so during a request Esc does nothing and the close box is the way to
    // break it off.
    for (QWidget* control :
         std::initializer_list<QWidget*>{txtUserName_, txtPassword_, cmdOK_, cmdCancel_})
        control->setEnabled(enabled);
    // Locking must keep the texts, because cmdOK_Click locks the form first and reads the fields
    // afterwards.
    if (!enabled) return;
    txtUserName_->clear();
    txtPassword_->clear();
}

// Leaves the form as it is: after a login it is still locked, until VersionCompleted or ServerDown
// unlocks it.
void frmUpdate::CheckVersion() {
    updateChecker_.Download(VersionURL());
}

void frmUpdate::cmdOK_Click() {
    EnableLogin(false);
    // toStdString gives UTF-8, the encoding LoginURL expects.
    downloader_.Download(
        LoginURL(txtUserName_->text().toStdString(), txtPassword_->text().toStdString()));
}

// The base class is named explicitly because this class's reject calls back here; a plain reject()
// would recurse without end.
void frmUpdate::cmdCancel_Click() {
    // Only hidden: StartAutoUpdate keeps the dialog, its fields and its downloaders.
    QDialog::reject();
}

void frmUpdate::reject() {
    // Esc is the Cancel button, and does nothing while the button cannot be pressed.
    if (cmdCancel_->isEnabled()) cmdCancel_Click();
}

// Unlike Cancel this works during a request, so both transfers are cancelled: either may be the
// one running.
void frmUpdate::closeEvent(QCloseEvent* event) {
    closed_ = true;
    downloader_.Cancel();
    updateChecker_.Cancel();
    event->accept();
    done(QDialog::Rejected);
}

void frmUpdate::ServerDown() {
    // Unlocked before the message, so the form is ready for another try as soon as the message is
    // dismissed.
    EnableLogin(true);
    MsgBox(kServerDown, vbOKOnly | vbCritical, "Autoupdate Server Error!", this);
}

void frmUpdate::LoginCompleted() {
    const std::string answer = responseText_.Text();
    switch (ReadLoginAnswer(answer)) {
    case LoginAnswer::NotSpecified:
        EnableLogin(true);
        MsgBox("Please enter UserName and Password and try again!", vbOKOnly | vbCritical, "Error!",
               this);
        return;
    // The one case that leaves the form locked, since the version request follows at once.
    case LoginAnswer::LoggedIn:
        MsgBox("Login Successful, starting AutoUpdate!", vbOKOnly | vbInformation, "Login Success!",
               this);
        CheckVersion();
        return;
    case LoginAnswer::NoSuchUser:
        EnableLogin(true);
        MsgBox("User does not exist!", vbOKOnly | vbCritical, "Login Error!", this);
        return;
    case LoginAnswer::IncorrectPassword:
        EnableLogin(true);
        MsgBox("Incorrect password!", vbOKOnly | vbCritical, "Login Error!", this);
        return;
    // An error reported by the server is treated like a failed transfer; ServerDown unlocks the
    // form itself.
    case LoginAnswer::ServerError:
        ServerDown();
        return;
    }
}

void frmUpdate::VersionCompleted() {
    const std::string version = ReadVersionAnswer(responseText_.Text());
    // Done before the outcomes are told apart, so each finds the form unlocked, and the name and
    // password are emptied even when the review opens.
    EnableLogin(true);
    switch (CompareVersions(version, state_.VersionMajor, state_.VersionMinor,
                            state_.VersionRevision)) {
    case VersionOutcome::UpToDate:
        MsgBox("You have the newest version!", vbOKOnly | vbInformation, "Update", this);
        return;
    case VersionOutcome::Newer: {
        MsgBox("There is a newer version available on the server.\r\nIt is recommended that "
               "You download the new version!",
               vbOKOnly | vbInformation, "Update", this);
        // The dialog is marked closed and hidden before the review starts, because exec blocks
        // until the review ends.
        closed_ = true;
        done(QDialog::Accepted);
        // The parent is this dialog's own parent, as the dialog itself is hidden by now. The
        // review lives on the stack, which suffices because exec is modal.
        frmUpdateReview review(parentWidget(), state_, version);
        review.exec();
        return;
    }
    case VersionOutcome::NotNewer:
        MsgBox(QString::fromStdString("There is an error on the server!\r\nYour version is newer "
                                      "than the version on the server!\r\n" +
                                      PleaseContact()),
               vbOKOnly | vbCritical, "Server Error!", this);
        return;
    }
}

} // namespace kurvo
