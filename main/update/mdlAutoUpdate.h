#pragma once
// The entry to the update client: the login dialog, shown modally. Cancel only hides that
// dialog, so the next call shows it again as it was left; its close box ends it, and the next
// call starts a fresh one.
#include "update/InstalledProgram.h"
#include "update/UpdateSource.h"

class QWidget;

namespace kurvo {

class Prompts;
class frmUpdate;

// owner: the dialog the user pressed Update in; the login dialog lives as long as the main
// window above it. The update's dialogs ask the user through prompts and take the new version
// from updates.
void StartAutoUpdate(InstalledProgram& program, Prompts& prompts, const UpdateSource& updates,
                     QWidget* owner);

// The login dialog kept between calls, or nullptr when there is none.
frmUpdate* LoginDialog();

} // namespace kurvo
