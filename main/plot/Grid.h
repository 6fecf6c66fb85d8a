#pragma once
// The field's background: a grey line at every whole X and Y, two thicker axes, and the
// plotting coordinate system left in place for the drawing run.
#include "core/PlotState.h"
#include "plot/Surface.h"

namespace kurvo {

inline constexpr Colour kGridColour = RGB(127, 127, 127);

// Throws VbError (source "DrawGrid") for bounds that cannot be drawn: 6 "Overflow" outside the
// 16-bit range, 5 for a field of zero width or height. The field is then cleared and left in
// pixel coordinates, never in the mirrored grid system.
void DrawGrid(const PlotState& state, Surface& field);

} // namespace kurvo
