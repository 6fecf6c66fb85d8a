#pragma once
// Where synthesised speech is heard: the desktop's sound server in the program. Tests, which
// have no sound card, give the narrator an output of their own behind the same interface.
#include "narration/SpeechEngine.h"

#include <functional>
#include <memory>

namespace kurvo {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Plays the sound to its end and then returns, or stops early once keepGoing gives false.
    // Gives false when nothing played it (no sound server) or it was stopped.
    virtual bool Play(const Pcm& pcm, const std::function<bool()>& keepGoing) = 0;
};

std::unique_ptr<AudioOutput> MakeSoundServerOutput();

} // namespace kurvo
