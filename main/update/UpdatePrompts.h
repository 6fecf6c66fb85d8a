#pragma once
// What the update asks and tells the user: message boxes with the Windows style numbers (a
// button set plus an icon) and answers, the same numbers widgets/MsgBox.h names. The update's
// dialogs show them through the program's message box; tests answer them from a script. The
// engine holds no window, so whatever shows the boxes can be handed in.
#include <string>

namespace kurvo {

inline constexpr int kPromptOkOnly = 0;
inline constexpr int kPromptCritical = 16;
inline constexpr int kPromptInformation = 64;

class UpdatePrompts {
  public:
    virtual ~UpdatePrompts() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int Message(const std::string& text, int style, const std::string& title) = 0;
};

} // namespace kurvo
