#pragma once
// The field's background: a grey line at every whole X and Y, two thicker axes, and the
// plotting coordinate system left in place for the drawing run.
#include "plot/Field.h"
#include "plot/Surface.h"

#include <functional>

namespace kurvo {

inline constexpr Colour kGridColour = RGB(127, 127, 127);
// The bounds the grid's 16-bit counters can draw.
inline constexpr int32_t kLowestBound = -32768, kHighestBound = 32766;
// The readable grid keeps at most this many lines each way.
inline constexpr int kMostGridLines = 50;

// The grid's step between lines from a to b: 1, or with the readable grid the smallest power of
// ten that has at most kMostGridLines multiples there.
int32_t GridStep(int32_t a, int32_t b, bool readable);

// Throws VbError (source "DrawGrid") for bounds that cannot be drawn: 6 "Overflow" outside the
// 16-bit range, 5 for a field of zero width or height. The field is then cleared and left in
// pixel coordinates, never in the mirrored grid system.
//
// betweenLines, when given, runs after every line, so that window events can pass during a
// wide grid; false skips the remaining lines. The field may have been drawn on in between (a
// nested run), so the grid sets its own width and system again before the next line. Gives
// false when lines were skipped; the plotting system is set either way.
bool DrawGrid(const Field& state, DrawSink& field, const std::function<bool()>& betweenLines = {});

} // namespace kurvo
