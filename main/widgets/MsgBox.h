#pragma once
// Every message box of the program goes through MsgBox, with the Windows style numbers, so that
// the texts and buttons stay as designed and tests can answer in place of a person.
#include <QString>
#include <functional>

class QWidget;

namespace kurvo {

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

int MsgBox(const QString& text, int style, const QString& title, QWidget* owner = nullptr);

// Tests answer message boxes through this hook; it sees what the user would have seen.
using MsgBoxAnswerer = std::function<int(const QString& text, int style, const QString& title)>;
void SetMsgBoxAnswerer(MsgBoxAnswerer answerer);

} // namespace kurvo
