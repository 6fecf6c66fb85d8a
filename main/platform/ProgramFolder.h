#pragma once
#include <string>

namespace kurvo {

// The two programs in the program folder, by the names that writing, starting and deleting them
// use alike: Linux file names tell letter cases apart.
inline constexpr const char* kMainProgramFileName = "Kurvo.exe";
inline constexpr const char* kUpdaterFileName = "KurvoUpdater.exe";

// The folder of the running executable, always ending in a path separator.
std::string ProgramFolder();
// The folder text with a separator appended unless it already ends in "\" or "/".
std::string WithTrailingSeparator(std::string folder);

} // namespace kurvo
