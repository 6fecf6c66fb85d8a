#pragma once
// The update's prompts shown as the program's message boxes, owned by one of its dialogs.
#include "core/MessagePrompts.h"
#include "widgets/MsgBox.h"

#include <QWidget>

namespace kurvo {

class DialogPrompts : public MessagePrompts {
  public:
    explicit DialogPrompts(QWidget* owner) : owner_(owner) {}
    int Message(const std::string& text, int style, const std::string& title) override {
        return MsgBox(QString::fromStdString(text), style, QString::fromStdString(title), owner_);
    }

  private:
    QWidget* owner_;
};

} // namespace kurvo
