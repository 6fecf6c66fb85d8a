#pragma once
// The field as the user sets it up: its bounds, the thirteen formula slots and how it is shown.
// It is all that a picture of the field depends on: the drawing run, the pictures, the dialogs
// and kurvo-cli share it, and Config.XML keeps it from one run to the next.
#include "core/Colour.h"

#include <array>
#include <cstdint>
#include <string>

namespace kurvo {

inline constexpr int kSlotCount = 13;

// One formula slot: drawn when marked and its text is not blank, in its colour.
struct FormulaSlot {
    std::string Text;
    bool Marked = false;
    Colour Color = 0;
    bool operator==(const FormulaSlot&) const = default;
};

// How the field is shown beyond the grid and axes every picture has; both off unless the user
// turns them on.
struct ViewOptions {
    bool AxisNumbers = false;  // numbers along the bottom and left edges
    bool ReadableGrid = false; // at most about 50 grid lines each way: every 10th, 100th, ...
    bool operator==(const ViewOptions&) const = default;
};

struct Field {
    // MinX at the left edge, MaxX at the right, MaxY at the top and MinY at the bottom.
    int32_t MinX = -10;
    int32_t MaxX = 10;
    int32_t MinY = -10;
    int32_t MaxY = 10;
    std::array<FormulaSlot, kSlotCount> Slots{};
    ViewOptions View;

    void SetDefaultBounds() { MinX = -10, MaxX = 10, MinY = -10, MaxY = 10; }
    bool operator==(const Field&) const = default;
};

} // namespace kurvo
