#pragma once
// Speech synthesis with espeak-ng, into memory. espeak-ng keeps one global synthesiser per
// process, so every caller goes through Synthesise, which lets one caller in at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kurvo {

struct Voice {
    std::string Name = "en"; // an espeak-ng voice, with an optional variant: "en+m3"
    int Pitch = 50;          // 0..100
    int Rate = 175;          // words a minute, 80..450
};

// 16-bit mono samples.
struct Pcm {
    int SampleRate = 0;
    std::vector<int16_t> Samples;

    double Seconds() const { return SampleRate > 0 ? double(Samples.size()) / SampleRate : 0; }
};

// The text spoken in the voice; a voice espeak-ng does not know speaks in its default English.
// nullopt when espeak-ng cannot start (its voice data is missing) or keepGoing stopped it.
std::optional<Pcm> Synthesise(const std::string& text, const Voice& voice,
                              const std::function<bool()>& keepGoing = {});

} // namespace kurvo
