#include "plot/Grid.h"

#include "core/VbError.h"

namespace kurvo {
namespace {

// The grid counts with 16-bit counters, so a bound of 32767 would overflow the counter after
// the last line; such bounds and a field without width or height are refused up front.
void CheckDrawable(const PlotState& s) {
    auto fits = [](int32_t v) { return v >= -32768 && v <= 32766; };
    if (!fits(s.MinX) || !fits(s.MaxX) || !fits(s.MinY) || !fits(s.MaxY))
        RaiseError(kErrOverflow, "DrawGrid",
                   "Overflow: the field bounds must lie from -32768 to 32766");
    if (s.MinX == s.MaxX || s.MinY == s.MaxY)
        RaiseError(kErrInvalidCall, "DrawGrid", "The field has no width or no height");
}

} // namespace

void DrawGrid(const PlotState& state, Surface& field) {
    const int32_t minX = state.MinX, maxX = state.MaxX, minY = state.MinY, maxY = state.MaxY;
    try {
        CheckDrawable(state);
    } catch (const VbError&) {
        field.SetAutoRedraw(true);
        field.Cls();
        field.Scale(0, 0, field.Width() - 1, field.Height() - 1);
        throw;
    }
    field.SetAutoRedraw(true);
    field.Cls();
    field.SetDrawWidth(1);
    // Mirrored in X on purpose: the axes below are placed by sums of the bounds, which this
    // system turns into the plotting X = 0.
    field.Scale(maxX, maxY, minX, minY);
    for (int16_t i = static_cast<int16_t>(minX); i <= maxX; ++i)
        field.Line(i, maxY, i, minY, kGridColour);
    for (int16_t i = static_cast<int16_t>(minY); i <= maxY; ++i)
        field.Line(minX, i, maxX, i, kGridColour);
    field.SetDrawWidth(2);
    const int32_t sumY = minY + maxY, sumX = minX + maxX;
    field.Line(minX, sumY, maxX, sumY, kGridColour);
    field.Line(sumX, maxY, sumX, minY, kGridColour);
    field.Scale(minX, maxY, maxX, minY);
}

} // namespace kurvo
