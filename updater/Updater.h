#pragma once
// KurvoUpdater's work: swap every downloaded copy NAME_u of the program folder into NAME's
// place, then start the new Kurvo.exe. Plain C++ and POSIX, no window.
//
// The starting Kurvo may still be ending when the updater runs, and on Linux nothing stops a
// running program's file from being replaced, so the swap first waits (bounded) for that
// Kurvo to end. Each copy replaces its target in one rename, so the target never goes
// missing; only when that fails is the target deleted first, retried with a pause for a bounded
// time, after which the copy stays where it is and the other copies still go in.
#include <chrono>
#include <string>
#include <vector>

namespace kurvo::updater {

inline constexpr auto kStarterWait = std::chrono::seconds(10);
inline constexpr auto kReplaceBound = std::chrono::seconds(3);
inline constexpr auto kRetryPause = std::chrono::milliseconds(100);

// The program folder from the words after the updater's own name (rejoined with single spaces
// when a shell has split them), or the updater's own folder when there are none; it always
// ends in a separator.
std::string ProgramFolder(const std::vector<std::string>& words);

// The target a file of the folder is the downloaded copy of, or "" when it is none: the name
// must end in "_u" and leave a plain file name ("." and "..", "\" and control characters are
// refused as the download refuses them).
std::string TargetOf(const std::string& name);

// Waits, at most for limit, until the process starterPid is no longer this process's parent,
// when that process runs a program named Kurvo.exe. A starter that is anything else (the
// system's reaper, once an ending Kurvo has been quicker than the updater's start) is not
// waited for.
void WaitForStarter(int starterPid, std::chrono::milliseconds limit);

// Moves every downloaded copy in the folder into its place; returns the names of the copies
// that had to stay.
std::vector<std::string> SwapCopies(const std::string& folder);

// Starts folder + "Kurvo.exe" in the folder; 0, or the system's error number.
int StartKurvo(const std::string& folder);

} // namespace kurvo::updater
