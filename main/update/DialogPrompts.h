#pragma once
// The update's prompts shown as the program's message boxes, owned by one of its dialogs.
#include "update/UpdatePrompts.h"
#include "widgets/MsgBox.h"

#include <QWidget>

namespace kurvo {

class DialogPrompts : public UpdatePrompts {
  public:
    explicit DialogPrompts(QWidget* owner) : owner_(owner) {}
    int Message(const std::string& text, int style, const std::string& title) override {
        return MsgBox(QString::fromStdString(text), style, QString::fromStdString(title), owner_);
    }

  private:
    QWidget* owner_;
};

} // namespace kurvo
