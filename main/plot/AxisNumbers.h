#pragma once
// Numbers along the field's edges: the X values of grid lines along the bottom, the Y values
// along the left, in a small font of the program's own drawn into the field itself, so exports,
// prints and `kurvo-cli render` show them as the window does.
#include "plot/Field.h"
#include "plot/Surface.h"

#include <string>
#include <vector>

namespace kurvo {

// A number's place on the field, in pixels: its box (cleared to the background) and its text.
struct AxisLabel {
    PixelRect Box;
    std::string Text;
};

// The labels for the field's bounds, on grid lines every stepX and stepY units (the grid's
// steps): as many as fit a readable spacing apart, none covering another.
std::vector<AxisLabel> AxisLabels(const Field& state, int width, int height, int32_t stepX,
                                  int32_t stepY);

// Draws them; leaves the field in pixel coordinates with a width of 1.
void DrawAxisNumbers(const Field& state, DrawSink& field, int32_t stepX, int32_t stepY);

} // namespace kurvo
