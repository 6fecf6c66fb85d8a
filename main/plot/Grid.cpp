#include "plot/Grid.h"

#include "core/VbError.h"
#include "plot/AxisNumbers.h"

#include <algorithm>

namespace kurvo {
namespace {

// The grid counts with 16-bit counters, so a bound of 32767 would overflow the counter after
// the last line; such bounds and a field without width or height are refused up front.
void CheckDrawable(const Field& s) {
    auto fits = [](int32_t v) { return v >= kLowestBound && v <= kHighestBound; };
    if (!fits(s.MinX) || !fits(s.MaxX) || !fits(s.MinY) || !fits(s.MaxY))
        RaiseError(kErrOverflow, "DrawGrid",
                   "Overflow: the field bounds must lie from -32768 to 32766");
    if (s.MinX == s.MaxX || s.MinY == s.MaxY)
        RaiseError(kErrInvalidCall, "DrawGrid", "The field has no width or no height");
}

} // namespace

int32_t GridStep(int32_t a, int32_t b, bool readable) {
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    int64_t step = 1;
    // Multiples of step from lo to hi: floor(hi / step) - ceil(lo / step) + 1.
    auto lines = [&] {
        const auto floorDiv = [&](int64_t v) { return v / step - (v % step < 0); };
        return floorDiv(hi) + floorDiv(-lo) + 1;
    };
    while (readable && lines() > kMostGridLines)
        step *= 10;
    return static_cast<int32_t>(step);
}

bool DrawGrid(const Field& state, DrawSink& field, const std::function<bool()>& betweenLines) {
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
    // Mirrored in X on purpose: the axes below are placed by sums of the bounds, which this
    // system turns into the plotting X = 0.
    auto gridSystem = [&](int width) {
        field.SetAutoRedraw(true);
        field.SetDrawWidth(width);
        field.Scale(maxX, maxY, minX, minY);
    };
    bool goOn = true;
    auto line = [&](int width, double x1, double y1, double x2, double y2) {
        if (!goOn) return;
        gridSystem(width);
        field.Line(x1, y1, x2, y2, kGridColour);
        goOn = !betweenLines || betweenLines();
    };
    const int32_t sumY = minY + maxY, sumX = minX + maxX;
    // A vertical line at grid X = i shows at plotting X = sumX - i: that is what takes the step.
    const int32_t stepX = GridStep(minX, maxX, state.View.ReadableGrid);
    const int32_t stepY = GridStep(minY, maxY, state.View.ReadableGrid);
    for (int16_t i = static_cast<int16_t>(minX); i <= maxX && goOn; ++i)
        if ((sumX - i) % stepX == 0) line(1, i, maxY, i, minY);
    for (int16_t i = static_cast<int16_t>(minY); i <= maxY && goOn; ++i)
        if (i % stepY == 0) line(1, minX, i, maxX, i);
    line(2, minX, sumY, maxX, sumY);
    line(2, sumX, maxY, sumX, minY);
    if (goOn && state.View.AxisNumbers) DrawAxisNumbers(state, field, stepX, stepY);
    field.SetAutoRedraw(true);
    field.SetDrawWidth(2);
    field.Scale(minX, maxY, maxX, minY);
    return goOn;
}

} // namespace kurvo
