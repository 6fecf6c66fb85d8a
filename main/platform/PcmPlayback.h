#pragma once
// Plays 16-bit mono samples through the sound server, when there is one. Blocks until the
// sound has played, so callers that must stay responsive play from a thread of their own.
#include <cstdint>
#include <functional>
#include <span>

namespace kurvo {

// Gives false at once when no sound server takes the samples. keepGoing is asked between short
// pieces of the sound; when it gives false the sound stops there and the result is false.
bool PlayPcm(std::span<const int16_t> samples, int sampleRate,
             const std::function<bool()>& keepGoing = {});

} // namespace kurvo
