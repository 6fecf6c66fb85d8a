#pragma once
// What the program asks and tells the user in message boxes, with Visual Basic's style numbers
// (a button set plus an icon) and answers. This is the part of the program's prompts that holds
// no Qt type, so that the parts built without Qt (the update engine) ask through the same object
// as the forms; whatever shows the boxes is handed in, and tests hand in one that answers from a
// script.
#include <string>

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

class MessagePrompts {
  public:
    virtual ~MessagePrompts() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int Message(const std::string& text, int style, const std::string& title) = 0;
};

} // namespace kurvo
