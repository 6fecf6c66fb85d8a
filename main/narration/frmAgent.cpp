/*
 * Builds a small fixed dialog whose combo box is filled from kAgentCharacterNames. OK passes the
 * chosen name, the stored folder and the borrowed Narrator pointer to LoadAgentCharacter and then
 * accepts; Cancel goes straight to reject without touching the narrator.
 */
#include "narration/frmAgent.h"

#include "narration/CharacterFile.h"
#include "narration/mdlAgent.h"
#include "widgets/FixedDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kurvo {

frmAgent::frmAgent(QWidget* parent, std::string appFolder, Narrator* agent)
    : QDialog(parent, kFixedDialogFlags), appFolder_(std::move(appFolder)), agent_(agent),
      cboAgent_(new QComboBox(this)) {
    SetUpFixedDialog(*this, parent, "Agent Config", 4530, 1035);

    auto* lblAgent = new QLabel("Please Select an Agent You want to use:", this);
    lblAgent->setObjectName("lblAgent");
    lblAgent->setGeometry(TwipsRect(120, 120, 3015, 255));

    cboAgent_->setObjectName("cboAgent");
    cboAgent_->setEditable(false);
    cboAgent_->setGeometry(TwipsRect(3240, 120, 1215, 315));

    auto* cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(TwipsRect(1920, 600, 1215, 375));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAgent::cmdOK_Click);

    auto* cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(TwipsRect(3240, 600, 1215, 375));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillAgentList();
}

void frmAgent::FillAgentList() {
    for (const char* name : kAgentCharacterNames)
        cboAgent_->addItem(name);
    // The first item added to an empty combo box becomes current, so the selection is cleared to
    // open the box blank.
    cboAgent_->setCurrentIndex(-1);
}

void frmAgent::cmdOK_Click() {
    // The folder and the name are joined without a separator, so appFolder_ must already end with
    // one. With nothing selected the name is an empty string.
    LoadAgentCharacter(agent_, appFolder_, cboAgent_->currentText().toStdString());
    accept();
}

} // namespace kurvo
