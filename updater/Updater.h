#pragma once
// KurvoUpdater's work: install the pending update that the manifest of the program folder
// names, then start Kurvo.exe. Plain C++ and POSIX, no window.
//
// The starting Kurvo may still be ending when the updater runs, and on Linux nothing stops a
// running program's file from being replaced, so the install first waits (bounded) for that
// Kurvo to end. Then every entry is checked: its staged copy must match the manifest's size
// and SHA-256, or, when the copy is gone, the file in its place must (a run cut short swapped
// it in already). Only then does the first rename happen, after every copy has been synced to
// the disk and the marker has recorded the attempt (PendingUpdate.h); each later run on that
// install counts too, and one that cannot be counted is the last. Each copy takes its mode
// before it replaces its target in one rename, so the target is never missing and never without
// its run bits; a copy that cannot go in within a bounded time is reported, and its old file
// stays.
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

// Waits, at most for limit, until the process starterPid is no longer this process's parent,
// when that process runs a program named Kurvo.exe. A starter that is anything else (the
// system's reaper, once an ending Kurvo has been quicker than the updater's start) is not
// waited for.
void WaitForStarter(int starterPid, std::chrono::milliseconds limit);

// Installs the folder's pending update, as far as it can; returns what could not be done, one
// line each, for standard error.
std::vector<std::string> InstallUpdate(const std::string& folder);

// Starts folder + "Kurvo.exe" in the folder; 0, or the system's error number.
int StartKurvo(const std::string& folder);

} // namespace kurvo::updater
