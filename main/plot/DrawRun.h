#pragma once
// The drawing run behind the Draw command: clear, grid, then every marked, non-empty slot
// sampled from MinX in steps of 0.005 and joined into a curve in the slot's colour.
#include "plot/Field.h"
#include "plot/Surface.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kurvo {

// What the run needs from the window around it. Every member may be empty.
struct DrawHooks {
    std::function<void(const std::string&)> ShowStatus;
    // Lets pending window events run. The run calls it before each slot, before the beep and
    // between samples whenever a few milliseconds have passed; the pass after a slot is the one
    // before the next slot or the beep, which comes straight after it. False ends the run at
    // once (the window that holds the field is gone).
    std::function<bool()> ProcessEvents;
    // May raise (no character loaded, no narrator): the run goes on without the message.
    std::function<void(const std::string&)> AgentSpeak;
    std::function<void(int frequencyHz, int durationMs)> Beep;
};

void DrawFormulas(const Field& state, DrawSink& field, const DrawHooks& hooks);

// Whether the run draws a slot: marked, and its text not blank.
bool IsDrawnSlot(const Field& state, int slot);

// The samples of one slot as the run takes them, in blocks: up to n of them from x on into
// out, x moved past them. X goes by repeated addition of 0.005, never recomputed from a count,
// so the drift of the additions decides the last sample (the default field ends at
// 9.99500000000033, not 10).
size_t TakeSamples(double& x, double maxX, double* out, size_t n);
// How many samples the run takes at a time: their X, the X their formula sees and its Y for
// each are worked out together, since one call of the formula for many samples costs less.
inline constexpr size_t kSampleBlock = 256;

// The same samples one by one; treat(x) gives false to stop early.
template <class F> bool ForEachSample(double minX, double maxX, F&& treat) {
    double block[kSampleBlock];
    double x = minX;
    while (const size_t n = TakeSamples(x, maxX, block, kSampleBlock))
        for (size_t i = 0; i < n; ++i)
            if (!treat(block[i])) return false;
    return true;
}

// The same samples as a list.
std::vector<double> SampleXs(double minX, double maxX);

} // namespace kurvo
