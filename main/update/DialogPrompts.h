#pragma once
// The update engine's message boxes shown through the program's prompts, over the update
// dialog that runs the engine; the dialogs it opens get the same prompts.
#include "core/MessagePrompts.h"
#include "widgets/Prompts.h"

#include <QWidget>

namespace kurvo {

class DialogPrompts : public MessagePrompts {
  public:
    DialogPrompts(Prompts& prompts, QWidget* owner) : prompts_(prompts), owner_(owner) {}
    int Message(const std::string& text, int style, const std::string& title) override {
        return prompts_.MsgBox(QString::fromStdString(text), style, QString::fromStdString(title),
                               owner_);
    }
    Prompts& Shared() const { return prompts_; }

  private:
    Prompts& prompts_;
    QWidget* owner_;
};

} // namespace kurvo
