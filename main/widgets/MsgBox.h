#pragma once
// The message box with Visual Basic's style numbers, so that each call names its buttons and
// icon as one number. Forms ask through the Prompts handed to them (widgets/Prompts.h), whose
// real side shows this box, so that tests can answer in place of a person.
#include <QString>

class QWidget;

namespace kurvo {

// A style is a button set plus an icon; every other bit is ignored.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCancelTryContinue = 6,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
    vbTryAgain = 10,
    vbContinue = 11,
};

// The real box over owner (the active window when there is none); the text and the title are
// shown as plain text, whatever they hold.
int RunMsgBox(const QString& text, int style, const QString& title, QWidget* owner = nullptr);

} // namespace kurvo
