#include "update/frmUpdate.h"

#include "update/frmUpdateReview.h"
#include "widgets/FixedDialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <utility>

namespace kurvo {
namespace {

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

frmUpdate::frmUpdate(QWidget* parent, InstalledProgram& program, Prompts& prompts,
                     UpdateSource updates)
    : QDialog(parent, kFixedDialogFlags), program_(program), prompts_(prompts, this),
      updates_(std::move(updates)), check_(updates_, prompts_, *this, program.Version) {
    SetUpFixedDialog(*this, parent, "Login", 3750, 1545);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    txtUserName_ = AddField(this, "txtUserName", "&User Name:", 135);
    txtUserName_->setMaxLength(15);
    txtPassword_ = AddField(this, "txtPassword", "&Password:", 525);
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setStyleSheet("lineedit-password-character: 42");
    cmdOK_ = AddButton(this, "cmdOK", "OK", 495);
    cmdOK_->setDefault(true);
    cmdCancel_ = AddButton(this, "cmdCancel", "Cancel", 2100);
    connect(cmdOK_, &QPushButton::clicked, this, &frmUpdate::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmUpdate::cmdCancel_Click);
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

void frmUpdate::cmdOK_Click() {
    check_.LogIn(txtUserName_->text().toStdString(), txtPassword_->text().toStdString());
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

void frmUpdate::closeEvent(QCloseEvent* event) {
    closed_ = true;
    check_.Cancel();
    event->accept();
    done(QDialog::Rejected);
}

void frmUpdate::NewerVersion(const std::string& version) {
    closed_ = true;
    done(QDialog::Accepted);
    frmUpdateReview review(parentWidget(), program_, prompts_.Shared(), updates_, version);
    review.exec();
}

} // namespace kurvo
