#pragma once
// The message box with Visual Basic's style numbers, so that each call names its buttons and
// icon as one number. Forms ask through the Prompts handed to them (widgets/Prompts.h), whose
// real side shows this box, so that tests can answer in place of a person.
#include "core/MessagePrompts.h"

#include <QString>

class QWidget;

namespace kurvo {

// The real box over owner (the active window when there is none); the text and the title are
// shown as plain text, whatever they hold.
int RunMsgBox(const QString& text, int style, const QString& title, QWidget* owner = nullptr);

} // namespace kurvo
