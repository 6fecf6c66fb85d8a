#pragma once
// What the update dialogs work on, handed down from the application shell: the program's own
// folder and version, and whether a downloaded update waits for the exit to hand it over.
#include "core/KurvoVersion.h"
#include "update/UpdateProtocol.h"

#include <string>

namespace kurvo {

struct InstalledProgram {
    std::string AppFolder; // always ends in a path separator
    ProgramVersion Version{kVersionMajor, kVersionMinor, kVersionRevision};
    bool UpdateReady = false; // a complete update is staged; the exit starts the updater
};

} // namespace kurvo
