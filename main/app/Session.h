#pragma once
// What one run of the program knows beyond the field: where it is installed and which version
// it is, whether an update waits, where Config.XML lives and the printer chosen. The main window
// owns it and hands each part only its piece: the update dialogs the installed program, the
// printing the chosen printer, the settings file its paths.
#include "settings/ConfigLocation.h"
#include "update/InstalledProgram.h"

#include <optional>
#include <string>

namespace kurvo {

struct Session {
    InstalledProgram Program;
    ConfigLocation Config; // Read at start-up, Write at exit
    // The device name of the printer chosen in this run; forgotten at exit.
    std::optional<std::string> SelectedPrinter;
};

} // namespace kurvo
