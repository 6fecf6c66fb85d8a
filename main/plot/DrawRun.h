#pragma once
// The drawing run behind the Draw command: clear, grid, then every marked, non-empty slot
// sampled from MinX in steps of 0.005 and joined into a curve in the slot's colour.
#include "plot/Field.h"
#include "plot/SlotSamples.h"
#include "plot/Surface.h"

#include <functional>
#include <string>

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

} // namespace kurvo
