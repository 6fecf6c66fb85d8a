#include "platform/Beep.h"

#include "platform/PcmPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kurvo {
namespace {

bool PlayTone(int frequencyHz, int durationMs) {
    constexpr int kRate = 44100;
    const size_t count = static_cast<size_t>(kRate) * std::max(durationMs, 0) / 1000;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const auto t = static_cast<double>(i);
        // A short fade at both ends keeps the tone from clicking.
        const double fade = std::min({1.0, t / 200.0, static_cast<double>(count - i) / 200.0});
        samples[i] = static_cast<int16_t>(12000.0 * fade *
                                          std::sin(2 * std::numbers::pi * frequencyHz * t / kRate));
    }
    return PlayPcm(samples, kRate);
}

} // namespace

bool Beep(int frequencyHz, int durationMs, BellFunction fallbackBell) {
    if (PlayTone(frequencyHz, durationMs)) return true;
    if (fallbackBell) fallbackBell();
    return false;
}

} // namespace kurvo
