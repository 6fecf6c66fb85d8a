#include "plot/FieldNavigation.h"

#include "plot/Grid.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kurvo {
namespace {

struct Axis {
    int64_t Lo, Hi; // the bound at the left (bottom) edge and the one at the right (top) edge
};

int64_t Sign(int64_t v) {
    return v < 0 ? -1 : 1;
}

// Half to even, as every number turned into a whole one in the program.
int64_t Whole(double v) {
    return static_cast<int64_t>(std::nearbyint(v));
}

bool InRange(int64_t v) {
    return v >= kLowestBound && v <= kHighestBound;
}

// Each bound moves towards `at` (zoom in) or away from it by the factor, to the nearest whole
// unit. Where that rounds back to the field as it was, the bound farther from `at` moves by 1
// (zoom in, down to the 1-unit floor) or both do (zoom out).
Axis ZoomedAxis(Axis a, double at, bool in) {
    const double factor = in ? 1 / kZoomFactor : kZoomFactor;
    Axis z{Whole(at + (static_cast<double>(a.Lo) - at) * factor),
           Whole(at + (static_cast<double>(a.Hi) - at) * factor)};
    const int64_t sign = Sign(a.Hi - a.Lo);
    if (in && z.Lo == a.Lo && z.Hi == a.Hi && std::llabs(a.Hi - a.Lo) > 1) {
        if (std::abs(static_cast<double>(a.Lo) - at) > std::abs(static_cast<double>(a.Hi) - at))
            z.Lo += sign;
        else
            z.Hi -= sign;
    } else if (!in && z.Lo == a.Lo && z.Hi == a.Hi) {
        z.Lo -= sign, z.Hi += sign;
    }
    // Rounding may close up a field of 1 around a point on its bound.
    if (z.Lo == z.Hi) z = a;
    return {std::clamp<int64_t>(z.Lo, kLowestBound, kHighestBound),
            std::clamp<int64_t>(z.Hi, kLowestBound, kHighestBound)};
}

Axis MovedAxis(Axis a, int64_t by) {
    const int64_t low = std::min(a.Lo, a.Hi), high = std::max(a.Lo, a.Hi);
    by = std::clamp<int64_t>(by, kLowestBound - low, kHighestBound - high);
    return {a.Lo + by, a.Hi + by};
}

FieldBounds FromAxes(Axis x, Axis y) {
    return {static_cast<int32_t>(x.Lo), static_cast<int32_t>(x.Hi), static_cast<int32_t>(y.Lo),
            static_cast<int32_t>(y.Hi)};
}

Axis XOf(const FieldBounds& b) {
    return {b.MinX, b.MaxX};
}
Axis YOf(const FieldBounds& b) {
    return {b.MinY, b.MaxY};
}

int64_t Tenth(Axis a) {
    const int64_t extent = a.Hi - a.Lo;
    return Sign(extent) * std::max<int64_t>(1, Whole(static_cast<double>(std::llabs(extent)) / 10));
}

} // namespace

FieldBounds BoundsOf(const Field& state) {
    return {state.MinX, state.MaxX, state.MinY, state.MaxY};
}

void SetBounds(Field& state, const FieldBounds& bounds) {
    state.MinX = bounds.MinX, state.MaxX = bounds.MaxX;
    state.MinY = bounds.MinY, state.MaxY = bounds.MaxY;
}

bool Explorable(const FieldBounds& b) {
    return InRange(b.MinX) && InRange(b.MaxX) && InRange(b.MinY) && InRange(b.MaxY) &&
           b.MinX != b.MaxX && b.MinY != b.MaxY;
}

FieldMapping::FieldMapping(const FieldBounds& bounds, int width, int height)
    : minX_(bounds.MinX), maxX_(bounds.MaxX), minY_(bounds.MinY), maxY_(bounds.MaxY), width_(width),
      height_(height), unitsPerPixelX_((maxX_ - minX_) / (width - 1)),
      unitsPerPixelY_((minY_ - maxY_) / (height - 1)) {}

FieldBounds Zoomed(const FieldBounds& b, double x, double y, int notches) {
    if (!Explorable(b)) return b;
    Axis ax = XOf(b), ay = YOf(b);
    for (int i = 0; i < std::abs(notches); ++i) {
        ax = ZoomedAxis(ax, x, notches > 0);
        ay = ZoomedAxis(ay, y, notches > 0);
    }
    return FromAxes(ax, ay);
}

FieldBounds Moved(const FieldBounds& b, int64_t dx, int64_t dy) {
    if (!Explorable(b)) return b;
    return FromAxes(MovedAxis(XOf(b), dx), MovedAxis(YOf(b), dy));
}

FieldBounds Panned(const FieldBounds& b, int stepsRight, int stepsUp) {
    return Moved(b, stepsRight * Tenth(XOf(b)), stepsUp * Tenth(YOf(b)));
}

FieldBounds Dragged(const FieldBounds& atPress, const FieldMapping& mapping, double dx, double dy) {
    return Moved(atPress, Whole(-dx * mapping.UnitsPerPixelX()),
                 Whole(-dy * mapping.UnitsPerPixelY()));
}

std::string CoordinateText(double value, double unitsPerPixel) {
    const double step = std::abs(unitsPerPixel);
    const int decimals =
        step > 0 && step < 1 ? std::min(12, static_cast<int>(std::ceil(-std::log10(step)))) : 0;
    const double scale = std::pow(10.0, decimals);
    double shown = std::nearbyint(value * scale) / scale;
    if (shown == 0) shown = 0; // no "-0.00"
    std::array<char, 64> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), shown,
                                   std::chars_format::fixed, decimals);
    return std::string(text.data(), end.ptr);
}

} // namespace kurvo
