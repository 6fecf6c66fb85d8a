#include "widgets/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace kurvo {
namespace {

using Button = std::pair<QMessageBox::StandardButton, MsgBoxResult>;

// The buttons of each Windows button set, in their order on the box; the first is the default.
std::vector<Button> ButtonSet(int buttons) {
    using B = QMessageBox;
    switch (buttons) {
    case vbOKCancel:
        return {{B::Ok, vbOK}, {B::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{B::Abort, vbAbort}, {B::Retry, vbRetry}, {B::Ignore, vbIgnore}};
    case vbYesNoCancel:
        return {{B::Yes, vbYes}, {B::No, vbNo}, {B::Cancel, vbCancel}};
    case vbYesNo:
        return {{B::Yes, vbYes}, {B::No, vbNo}};
    case vbRetryCancel:
        return {{B::Retry, vbRetry}, {B::Cancel, vbCancel}};
    case vbCancelTryContinue:
        return {{B::Cancel, vbCancel}, {B::Retry, vbTryAgain}, {B::Ignore, vbContinue}};
    default:
        return {{B::Ok, vbOK}};
    }
}

QMessageBox::Icon IconOf(int icon) {
    switch (icon) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int RunMsgBox(const QString& text, int style, const QString& title, QWidget* owner) {
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    // A CR LF is one line end, not a stray CR followed by one.
    box.setText(QString(text).replace("\r\n", "\n"));
    box.setIcon(IconOf(style & 0x70));
    const std::vector<Button> buttons = ButtonSet(style & 0x0F);
    for (const auto& [standard, result] : buttons) {
        box.addButton(standard);
        // Try Again and Continue have no standard button of their own.
        if (result == vbTryAgain) box.button(standard)->setText("&Try Again");
        if (result == vbContinue) box.button(standard)->setText("&Continue");
    }
    box.setDefaultButton(buttons.front().first);
    box.exec();
    for (const auto& [standard, result] : buttons)
        if (box.clickedButton() == box.button(standard)) return result;
    // Closed without a button (only possible where Cancel or a single button is on the box).
    return buttons.size() == 1 ? buttons.front().second : vbCancel;
}

} // namespace kurvo
