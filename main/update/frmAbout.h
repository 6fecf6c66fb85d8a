#pragma once
// About Kurvo: title, version, a one-sentence description and a warranty disclaimer, at a
// fixed place on the screen. Its Update button starts the update client, or in a build whose
// updates come from the package manager says so and asks nothing of any server.
#include "update/InstalledProgram.h"
#include "update/UpdateChannel.h"
#include "update/UpdateSource.h"

#include <QDialog>

namespace kurvo {

class Prompts;

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    // updates: where Update takes the new version from.
    frmAbout(QWidget* parent, InstalledProgram& program, Prompts& prompts, UpdateSource updates,
             UpdateChannel channel = BuiltUpdateChannel());

    static const char* const kDisclaimer;

  private:
    InstalledProgram& program_;
    Prompts& prompts_;
    UpdateSource updates_;
};

} // namespace kurvo
