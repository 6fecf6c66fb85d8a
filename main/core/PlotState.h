#pragma once
// The program-wide plot state that the main window owns and every dialog reads and writes:
// field bounds, the thirteen formula slots, the program folder and the shared references.
#include "core/KurvoVersion.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kurvo {

inline constexpr int kSlotCount = 13;

// A colour as the settings file and the dialogs hold it: red + 256 * green + 65536 * blue.
using Colour = int32_t;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour RGB(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

// How the field is shown beyond the grid and axes every picture has; both off unless the user
// turns them on, and then kept in Config.XML.
struct ViewOptions {
    bool AxisNumbers = false;  // numbers along the bottom and left edges
    bool ReadableGrid = false; // at most about 50 grid lines each way: every 10th, 100th, ...
    bool operator==(const ViewOptions&) const = default;
};

struct PlotState {
    int16_t VersionMajor = kVersionMajor;
    int16_t VersionMinor = kVersionMinor;
    int16_t VersionRevision = kVersionRevision;

    int32_t MinX = -10;
    int32_t MaxX = 10;
    int32_t MinY = -10;
    int32_t MaxY = 10;

    std::array<std::string, kSlotCount> FormulaText{};
    std::array<int16_t, kSlotCount> FormulaChecked{}; // true is -1; any non-zero counts as on
    std::array<Colour, kSlotCount> FormulaColor{};
    ViewOptions View;

    std::string AppFolder;      // always ends in a path separator
    std::string ConfigPath;     // where the exit writes Config.XML
    std::string ConfigReadPath; // where start-up reads it; empty: ConfigPath
    bool UpdateReady = false;
    std::optional<std::string> SelectedPrinter; // device name of the chosen printer

    void SetDefaultBounds() { MinX = -10, MaxX = 10, MinY = -10, MaxY = 10; }
};

} // namespace kurvo
