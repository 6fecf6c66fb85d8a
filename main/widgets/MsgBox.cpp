#include "widgets/MsgBox.h"

#include <QApplication>
#include <QMessageBox>

namespace kurvo {
namespace {
MsgBoxAnswerer& Answerer() {
    static MsgBoxAnswerer answerer;
    return answerer;
}
} // namespace

void SetMsgBoxAnswerer(MsgBoxAnswerer answerer) {
    Answerer() = std::move(answerer);
}

int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) {
    if (Answerer()) return Answerer()(text, style, title);
    const int buttons = style & 0x0F;
    const int icon = style & 0x70;
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(icon == vbCritical      ? QMessageBox::Critical
                : icon == vbQuestion    ? QMessageBox::Question
                : icon == vbExclamation ? QMessageBox::Warning
                : icon == vbInformation ? QMessageBox::Information
                                        : QMessageBox::NoIcon);
    if (buttons == vbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? vbYes : vbNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return vbOK;
}

} // namespace kurvo
