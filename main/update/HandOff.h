#pragma once
// The hand-off to the updater: at exit after a downloaded update, Kurvo writes out the updater
// it carries and starts it on the program folder; the caller then ends at once, so that the
// updater can install the update. At start-up the folder is cleaned up, and an install that
// was cut short is handed off again the same way, so that it is finished before Kurvo runs.
#include "platform/ProgramFolder.h"

#include <functional>
#include <string>

namespace kurvo {

class Prompts;

// Writes the updater into appFolder with its run bits and starts it with appFolder as its one
// argument, letting events run (passEvents) after each of the two steps. When the updater
// cannot be written or started, a message box of prompts says that the update could not be
// installed, and the pending update is dropped (its staged copies and its manifest), so that
// the old version stays whole; an install already begun stays pending instead, for the next
// start to finish. Returns whether the updater was started.
bool HandOffToUpdater(const std::string& appFolder, Prompts& prompts,
                      const std::function<void()>& passEvents);

// Start-up: cleans the program folder up (CleanUpAtStart) and sets updateReady when a complete
// update waits for the exit. When an install was cut short, hands off to the updater at once
// and returns true: the caller then ends without delay.
bool FinishUpdateAtStart(const std::string& appFolder, Prompts& prompts, bool& updateReady);

} // namespace kurvo
