#pragma once
// The hand-off at exit after a downloaded update: Kurvo writes out the updater it carries and
// starts it on the program folder; the caller then ends at once, so that the updater can swap
// the downloaded copies in. Start-up deletes the file again (kUpdaterFileName).
#include "platform/ProgramFolder.h"

#include <functional>
#include <string>

namespace kurvo {

// Writes the updater into appFolder with its run bits and starts it with appFolder as its one
// argument, letting events run (passEvents) after each of the two steps. Every failure is
// absorbed: the program ends after this whatever happened.
void HandOffToUpdater(const std::string& appFolder, const std::function<void()>& passEvents);

} // namespace kurvo
