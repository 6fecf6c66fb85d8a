#include "update/frmUpdateReview.h"

#include "update/frmDownloadFiles.h"
#include "widgets/DesignFont.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace kurvo {
namespace {

// The designed window: its inner area and what its frame adds, in twips.
constexpr int kInnerWidth = 5535, kInnerHeight = 3075;
// Arrange works from the outer size, 5535 + 120 = 5655 by 3075 + 510 = 3585 twips in the designed
// window.
constexpr int kFrameWidth = 120, kFrameHeight = 510;
constexpr int kTextPlace = 120;

} // namespace

frmUpdateReview::frmUpdateReview(QWidget* parent, InstalledProgram& program, Prompts& prompts,
                                 UpdateSource updates, std::string version)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      program_(program), prompts_(prompts, this), updates_(std::move(updates)),
      review_(updates_, prompts_, *this, std::move(version), program.Version) {
    setWindowTitle("Review Update");
    if (parent) setWindowIcon(parent->window()->windowIcon());
    UseDesignFont(this);
    setSizeGripEnabled(false);

    txtUpdateReview_ = new QPlainTextEdit(this);
    txtUpdateReview_->setObjectName("txtUpdateReview");
    txtUpdateReview_->setReadOnly(true);
    txtUpdateReview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtUpdateReview_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtUpdateReview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtUpdateReview_->setGeometry(TwipsRect(kTextPlace, kTextPlace, 5295, 2415));

    cmdUpdate_ = new QPushButton("&Update", this);
    cmdUpdate_->setObjectName("cmdUpdate");
    cmdUpdate_->setGeometry(TwipsRect(2760, 2640, 1215, 375));
    cmdUpdate_->setAutoDefault(false);
    connect(cmdUpdate_, &QPushButton::clicked, this, &frmUpdateReview::cmdUpdate_Click);

    cmdCancel_ = new QPushButton("&Cancel", this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setGeometry(TwipsRect(4200, 2640, 1215, 375));
    cmdCancel_->setAutoDefault(false);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmUpdateReview::CloseByCode);

    resize(Px(kInnerWidth), Px(kInnerHeight));
}

void frmUpdateReview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (loaded_) return;
    loaded_ = true;
    review_.Start();
}

void frmUpdateReview::ShowReview(const std::string& text) {
    txtUpdateReview_->setPlainText(QString::fromStdString(text));
}

void frmUpdateReview::cmdUpdate_Click() {
    CloseByCode();
    frmDownloadFiles download(parentWidget(), program_, prompts_.Shared(), updates_);
    download.strFileNames = FileListText();
    download.strNewVer = strNewVer();
    download.exec();
}

void frmUpdateReview::CloseByCode() {
    review_.Cancel();
    done(QDialog::Rejected);
}

void frmUpdateReview::reject() {
    // Esc is the Cancel button.
    CloseByCode();
}

void frmUpdateReview::closeEvent(QCloseEvent* event) {
    if (prompts_.Shared().MsgBox("Are You sure You want to cancel the update?",
                                 vbYesNo | vbQuestion, "Cancel Update", this) != vbYes) {
        event->ignore();
        return;
    }
    event->accept();
    CloseByCode();
}

void frmUpdateReview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Arrange();
}

void frmUpdateReview::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Covers maximising and restoring; other changes, such as a new font, leave the layout alone.
    if (event->type() == QEvent::WindowStateChange) Arrange();
}

void frmUpdateReview::Arrange() {
    // A minimised window has no useful size, so the last layout is kept.
    if (isMinimized()) return;
    // Pixels become twips at 15 each: the designed 369 pixels give 369 * 15 + 120 = 5655.
    const int outerWidth = width() * 15 + kFrameWidth;
    const int outerHeight = height() * 15 + kFrameHeight;
    // At the designed size this gives 5655 - 360 = 5295 and 3585 - 1170 = 2415, the constructor's
    // values. A very low window would go negative: 40 pixels give 600 + 510 - 1170 = -60, held at
    // 0.
    const int textWidth = std::max(0, outerWidth - 360);
    const int textHeight = std::max(0, outerHeight - 1170);
    txtUpdateReview_->setGeometry(TwipsRect(kTextPlace, kTextPlace, textWidth, textHeight));
    const int buttonTop = kTextPlace + textHeight + 120;
    cmdCancel_->move(Px(outerWidth - (1215 + 240)), Px(buttonTop));
    // 2895 is Cancel's 1455 from the right edge, a gap of 225 and this button's own width of 1215;
    // at the designed size the left edges are 4200 and 2760.
    cmdUpdate_->move(Px(outerWidth - 2895), Px(buttonTop));
}

} // namespace kurvo
