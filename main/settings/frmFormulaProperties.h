#pragma once
// Formula Properties: the thirteen slots as a check-box list. A mark is stored the moment it is
// ticked; a double-click, or Enter or F2 in the list, opens a one-line editor over the chosen
// row, with a colour swatch beside it, and Enter stores the text and the swatch colour while Esc
// drops them. Done and the close box store nothing of an open edit. A row whose formula fails
// at every sample carries the reason (FormulaFault), which its mark and tool tip show.
//
// Esc never closes this dialog: it has no cancel button, and Esc belongs to the editor.
// A double-click with no current row (a fresh or just refilled list) opens nothing.
#include "plot/Field.h"

#include <QDialog>

class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace kurvo {

class Prompts;

class frmFormulaProperties : public QDialog {
    Q_OBJECT
  public:
    // prompts asks the user what the dialog has to ask.
    frmFormulaProperties(QWidget* parent, Field& state, Prompts& prompts);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FillList();
    void lstFormula_DblClick();
    void lstFormula_ItemCheck(QListWidgetItem* item);
    void picColor_Click();
    void CloseEditor(bool store);
    void HideEditor();
    void SetSwatch(Colour colour);
    void KeepPressedMark();

    Field& state_;
    Prompts& prompts_;
    QListWidget* lstFormula_ = nullptr;
    QLineEdit* txtFormula_ = nullptr;
    QFrame* picColor_ = nullptr;
    int editedSlot_ = -1;
    // The row under the last press and its mark then: a double-click that began by ticking a
    // check box turns that mark back, so the double-click changes no mark.
    int pressedRow_ = -1;
    Qt::CheckState pressedMark_ = Qt::Unchecked;
    bool keepMarkAfterRelease_ = false;
    Colour swatch_ = 0; // kept as a number: a stored colour outside 24 bits comes back unchanged
};

} // namespace kurvo
