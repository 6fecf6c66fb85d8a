#pragma once
// What the program asks and tells the user in message boxes, with Visual Basic's style numbers
// (a button set plus an icon) and answers, the numbers widgets/MsgBox.h names. This is the part
// of the program's prompts that holds no Qt type, so that the parts built without Qt (the
// update engine) ask through the same object as the forms; whatever shows the boxes is handed
// in, and tests hand in one that answers from a script.
#include <string>

namespace kurvo {

inline constexpr int kPromptOkOnly = 0;
inline constexpr int kPromptCritical = 16;
inline constexpr int kPromptInformation = 64;

class MessagePrompts {
  public:
    virtual ~MessagePrompts() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int Message(const std::string& text, int style, const std::string& title) = 0;
};

} // namespace kurvo
