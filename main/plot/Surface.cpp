#include "plot/Surface.h"

#include "core/VbError.h"

#include <algorithm>
#include <cmath>

namespace kurvo {

Surface::Surface(int width, int height, Colour background)
    : width_(width), height_(height), x2_(width - 1), y2_(height - 1), backColor_(background),
      persistent_(static_cast<size_t>(width) * height, PixelOf(background)) {}

void Surface::Scale(double x1, double y1, double x2, double y2) {
    if (!(x1 != x2 && y1 != y2) || !std::isfinite(x1 - x2) || !std::isfinite(y1 - y2))
        RaiseError(kErrInvalidCall, "Surface.Scale");
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
}

Surface::Point Surface::ToPixel(double x, double y) const {
    return {(x - x1_) / (x2_ - x1_) * (width_ - 1), (y - y1_) / (y2_ - y1_) * (height_ - 1)};
}

const uint32_t* Surface::ScreenPixels() const {
    return screenDiverged_ ? screen_.data() : persistent_.data();
}

void Surface::Cls() {
    std::fill(persistent_.begin(), persistent_.end(), PixelOf(backColor_));
    screen_.clear();
    screenDiverged_ = false;
    ++generation_;
}

void Surface::Plot(std::vector<uint32_t>& layer, long px, long py, uint32_t pixel) {
    for (long y = py; y < py + drawWidth_; ++y) {
        if (y < 0 || y >= height_) continue;
        for (long x = px; x < px + drawWidth_; ++x)
            if (x >= 0 && x < width_) layer[static_cast<size_t>(y) * width_ + x] = pixel;
    }
}

namespace {

// Cohen-Sutherland: cuts the segment to the rectangle; false when nothing of it lies inside.
// A cut point is put exactly on the edge and only its other coordinate is interpolated, so a
// segment from very far away keeps its direction.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, double lo, double hiX,
                 double hiY) {
    enum { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
    auto code = [&](double x, double y) {
        return (x < lo ? kLeft : x > hiX ? kRight : 0) | (y < lo ? kTop : y > hiY ? kBottom : 0);
    };
    int ca = code(ax, ay), cb = code(bx, by);
    for (int round = 0; round < 8; ++round) {
        if ((ca | cb) == 0) return true;
        if ((ca & cb) != 0) return false;
        const bool first = ca != 0;
        double& x = first ? ax : bx;
        double& y = first ? ay : by;
        const double ox = first ? bx : ax, oy = first ? by : ay;
        const int c = first ? ca : cb;
        if (c & (kTop | kBottom)) {
            const double edge = (c & kTop) ? lo : hiY;
            x = x + (ox - x) * ((edge - y) / (oy - y));
            y = edge;
        } else {
            const double edge = (c & kLeft) ? lo : hiX;
            y = y + (oy - y) * ((edge - x) / (ox - x));
            x = edge;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        (first ? ca : cb) = code(x, y);
    }
    return (ca | cb) == 0;
}

long Nearest(double v) {
    return static_cast<long>(std::floor(v + 0.5));
}

} // namespace

void Surface::Rasterise(std::vector<uint32_t>& layer, Point a, Point b, uint32_t pixel) {
    // Clip in floating point first: a curve may hand over points far outside the field.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    const double margin = drawWidth_ + 1.0;
    if (!ClipSegment(a.x, a.y, b.x, b.y, -margin, width_ + margin, height_ + margin)) return;
    long x0 = Nearest(a.x), y0 = Nearest(a.y);
    const long x1 = Nearest(b.x), y1 = Nearest(b.y);
    const long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
    const long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long err = dx + dy;
    for (;;) {
        Plot(layer, x0, y0, pixel);
        if (x0 == x1 && y0 == y1) break;
        const long e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

std::vector<uint32_t>& Surface::TargetLayer() {
    if (!autoRedraw_ && !screenDiverged_) {
        screen_ = persistent_;
        screenDiverged_ = true;
    }
    return autoRedraw_ ? persistent_ : screen_;
}

void Surface::Line(double x1, double y1, double x2, double y2, std::optional<Colour> colour) {
    const uint32_t pixel = PixelOf(colour.value_or(foreColor_));
    const Point a = ToPixel(x1, y1), b = ToPixel(x2, y2);
    Rasterise(TargetLayer(), a, b, pixel);
    if (autoRedraw_ && screenDiverged_) Rasterise(screen_, a, b, pixel);
    ++generation_;
}

void Surface::PSet(double x, double y, std::optional<Colour> colour) {
    const uint32_t pixel = PixelOf(colour.value_or(foreColor_));
    const Point p = ToPixel(x, y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (p.x < -drawWidth_ - 1.0 || p.x > width_ + 1.0 || p.y < -drawWidth_ - 1.0 ||
        p.y > height_ + 1.0)
        return;
    Plot(TargetLayer(), Nearest(p.x), Nearest(p.y), pixel);
    if (autoRedraw_ && screenDiverged_) Plot(screen_, Nearest(p.x), Nearest(p.y), pixel);
    ++generation_;
}

} // namespace kurvo
