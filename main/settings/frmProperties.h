#pragma once
// Draw Field Properties: the four bounds of the drawing field, typed as free text. OK stores the
// number each text begins with, rounded half to even; Cancel, Esc and the close box store nothing.
//
// A number whose rounded value does not fit 32 bits stores none of the four: the box is named in
// a message, gets the focus and the dialog stays open, so the bounds never end up half-changed.
#include "plot/Field.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace kurvo {

class Prompts;

class frmProperties : public QDialog {
    Q_OBJECT
  public:
    // prompts asks the user what the dialog has to ask.
    frmProperties(QWidget* parent, Field& state, Prompts& prompts);

  private:
    void cmdOK_Click();

    Field& state_;
    Prompts& prompts_;
    std::array<QLineEdit*, 4> boxes_{}; // txtMinX, txtMaxX, txtMinY, txtMaxY
};

} // namespace kurvo
