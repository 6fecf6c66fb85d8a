#pragma once
// Where Config.XML lives. Beside the program, as always, while the program folder can be
// written; in an install for every user (a folder its users cannot write) each user keeps a
// Config.XML of their own, and the folder's copy serves as the administrator's defaults.
#include <string>

namespace kurvo {

struct ConfigLocation {
    std::string Read;  // the file start-up reads
    std::string Write; // the file the exit writes
};

// For an appFolder ending in a separator, with the environment's XDG_CONFIG_HOME and HOME
// (null when unset). The user's file is XDG_CONFIG_HOME/kurvo/Config.XML, or
// HOME/.config/kurvo/Config.XML where XDG_CONFIG_HOME is unset or not an absolute path; it is
// read once it exists, the folder's file before. Without a home either, the folder's file is
// used as for a folder that can be written.
ConfigLocation ChooseConfigLocation(const std::string& appFolder, const char* xdgConfigHome,
                                    const char* home);

// Makes the folders a user's Config.XML at path needs, each new one private (mode 0700) as a
// user's configuration folder is. Returns 0 or the errno of the folder that could not be made.
int MakeConfigFolders(const std::string& path);

} // namespace kurvo
