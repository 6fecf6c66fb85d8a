#pragma once
// Agent Config: the user chooses one of the four characters; OK loads and shows it, Cancel and
// Esc change nothing.
#include <QDialog>
#include <string>

class QComboBox;

namespace kurvo {

class Narrator;

class frmAgent : public QDialog {
    Q_OBJECT
  public:
    frmAgent(QWidget* parent, std::string appFolder, Narrator* agent);

  private:
    void FillAgentList();
    void cmdOK_Click();

    std::string appFolder_;
    Narrator* agent_;
    QComboBox* cboAgent_;
};

} // namespace kurvo
