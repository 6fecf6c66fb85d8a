#pragma once
// Moving about the field: zoom and pan on whole-number bounds that stay where the grid can draw
// them, and the mapping between the field's pixels and its units.
#include "plot/Field.h"

#include <cstdint>
#include <string>

namespace kurvo {

struct FieldBounds {
    int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    bool operator==(const FieldBounds&) const = default;
};
FieldBounds BoundsOf(const Field& state);
void SetBounds(Field& state, const FieldBounds& bounds);

// Zoom and pan keep every bound inside the grid's range and the field at least 1 wide and 1
// high; a field outside that (typed into the dialog) is left as it is.
bool Explorable(const FieldBounds& b);

// Where the grid puts the units: the centre of the top-left pixel is (MinX, MaxY), that of the
// bottom-right one (MaxX, MinY); pixels count from 0 within the field's inner area.
class FieldMapping {
  public:
    FieldMapping(const FieldBounds& bounds, int width, int height);
    double X(double pixelX) const { return minX_ + pixelX * unitsPerPixelX_; }
    double Y(double pixelY) const { return maxY_ + pixelY * unitsPerPixelY_; }
    double PixelX(double x) const { return (x - minX_) / (maxX_ - minX_) * (width_ - 1); }
    double PixelY(double y) const { return (y - maxY_) / (minY_ - maxY_) * (height_ - 1); }
    // Signed: X units per pixel to the right, Y units per pixel downwards.
    double UnitsPerPixelX() const { return unitsPerPixelX_; }
    double UnitsPerPixelY() const { return unitsPerPixelY_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    double minX_, maxX_, minY_, maxY_;
    int width_, height_;
    double unitsPerPixelX_, unitsPerPixelY_;
};

// One notch of the wheel, or one Ctrl+Plus, shows this much less of the field each way.
inline constexpr double kZoomFactor = 1.25;

// Zoomed by `notches` steps (positive in, negative out) around the point (x, y), which stays
// where it is on the screen as nearly as whole bounds allow. Each step changes a side by at
// least 1 until the 1-unit floor or the range limits stop it.
FieldBounds Zoomed(const FieldBounds& b, double x, double y, int notches);
// Moved by whole units; a move that would pass a range limit stops at it.
FieldBounds Moved(const FieldBounds& b, int64_t dx, int64_t dy);
// The arrow keys: a tenth of the width or height (at least 1) per step, towards the right edge
// for positive stepsRight and the top edge for positive stepsUp.
FieldBounds Panned(const FieldBounds& b, int stepsRight, int stepsUp);
// A drag by (dx, dy) pixels from where the button went down on the field `atPress` (drawn with
// `mapping`): the field follows the pointer by the whole units nearest to it.
FieldBounds Dragged(const FieldBounds& atPress, const FieldMapping& mapping, double dx, double dy);

// The coordinate under a pointer as text, with as many decimals as tell neighbouring pixels
// apart, a point as the separator.
std::string CoordinateText(double value, double unitsPerPixel);

} // namespace kurvo
