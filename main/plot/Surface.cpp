#include "plot/Surface.h"

#include "core/VbError.h"
#include "plot/ClipSegment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kurvo {
namespace {

// The fast mapping multiplies by the precomputed factor where the exact one divides by the
// extent and multiplies by the pixel count. Each rounds twice, so the two products differ by at
// most a few units in the last place: below 1e-9 pixels on any area narrower than 2^20 pixels,
// far inside this slack.
constexpr double kMappingSlack = 1e-6;

long Nearest(double v) {
    return static_cast<long>(std::floor(v + 0.5));
}

// floor without the library call; v lies well inside the range of long.
long FloorOf(double v) {
    const long i = static_cast<long>(v);
    return i - (v < static_cast<double>(i));
}

// Nearest(offset / extent * pixels) from offset * factor, where the product lies inside [lo, hi]
// and farther than the slack from both of them and from a pixel boundary, so that the exact
// mapping cannot decide otherwise; false elsewhere (and for NaN).
bool FastNearest(double offset, double factor, double lo, double hi, long& pixel) {
    const double v = offset * factor;
    if (!(v > lo + kMappingSlack && v < hi - kMappingSlack)) return false;
    const double t = v + 0.5;
    pixel = FloorOf(t);
    const double fraction = t - static_cast<double>(pixel);
    return fraction > kMappingSlack && fraction < 1 - kMappingSlack;
}

// The units from `from` to `to` that map onto pixel p by FastNearest (offsets from origin, within
// lo to hi): worked out backwards, then both ends checked forwards, since the fast mapping is
// monotonic and so takes everything between them onto p too. Empty (from > to) where even the
// ends do not map there.
void ZoneOf(long p, double origin, double toPixel, double toUnit, double lo, double hi,
            double& from, double& to) {
    const double centre = static_cast<double>(p);
    const double first = std::max(centre - 0.5, lo) + 2 * kMappingSlack;
    const double last = std::min(centre + 0.5, hi) - 2 * kMappingSlack;
    from = origin + first * toUnit;
    to = origin + last * toUnit;
    if (from > to) std::swap(from, to);
    long atFrom = 0, atTo = 0;
    if (!(FastNearest(from - origin, toPixel, lo, hi, atFrom) && atFrom == p &&
          FastNearest(to - origin, toPixel, lo, hi, atTo) && atTo == p))
        from = 1, to = 0;
}

} // namespace

Surface::Surface(int width, int height, Colour background)
    : width_(width), height_(height), backColor_(background),
      persistent_(static_cast<size_t>(width) * height, PixelOf(background)) {
    SetCorners(0, 0, width - 1, height - 1);
}

void Surface::Scale(double x1, double y1, double x2, double y2) {
    if (!SpansArea(x1, y1, x2, y2)) RaiseError(kErrInvalidCall, "Surface.Scale");
    if (x1 != x1_ || y1 != y1_ || x2 != x2_ || y2 != y2_) SetCorners(x1, y1, x2, y2);
}

void Surface::SetCorners(double x1, double y1, double x2, double y2) {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    toPixelX_ = (width_ - 1) / (x2_ - x1_);
    toPixelY_ = (height_ - 1) / (y2_ - y1_);
    toUnitX_ = (x2_ - x1_) / (width_ - 1);
    toUnitY_ = (y2_ - y1_) / (height_ - 1);
    ForgetZones();
    ForgetLastEnd();
}

void Surface::SetDrawWidth(int w) {
    if (w < 1) w = 1;
    if (w == drawWidth_) return;
    drawWidth_ = w;
    // The clipping margin, and with it what maps fast, grows with the width.
    ForgetZones();
    ForgetLastEnd();
}

void Surface::SetAutoRedraw(bool on) {
    if (on == autoRedraw_) return;
    autoRedraw_ = on;
    SetLastFill({}); // the layers drawn on change
}

Surface::Point Surface::ToPixel(double x, double y) const {
    return {(x - x1_) / (x2_ - x1_) * (width_ - 1), (y - y1_) / (y2_ - y1_) * (height_ - 1)};
}

inline bool Surface::FastPixel(double x, double y, Pixel& out) const {
    const double margin = drawWidth_ + 1.0;
    return FastNearest(x - x1_, toPixelX_, -margin, width_ + margin, out.x) &&
           FastNearest(y - y1_, toPixelY_, -margin, height_ + margin, out.y);
}

void Surface::SetLastEnd(double x, double y, Pixel p) {
    lastEnd_ = {x, y};
    lastEndPixel_ = p;
    repeat_ = {};
}

void Surface::ForgetLastEnd() {
    SetLastEnd(kNoPoint, kNoPoint, {0, 0});
}

void Surface::SetLastFill(const Fill& f) {
    lastFill_ = f;
    repeat_ = {};
}

void Surface::FindRepeatZone(Colour colour) {
    const Pixel p = lastEndPixel_;
    const long w = drawWidth_;
    if (std::isnan(lastEnd_.x) ||
        !lastFill_.Covers(Fill{p.x, p.y, p.x + w, p.y + w, PixelOf(colour)}))
        return;
    const AxisZone& zx = ZoneAt(zonesX_, p.x, x1_, toPixelX_, toUnitX_, width_);
    const AxisZone& zy = ZoneAt(zonesY_, p.y, y1_, toPixelY_, toUnitY_, height_);
    repeat_ = {zx.from, zx.to, zy.from, zy.to, colour};
}

void Surface::ForgetZones() {
    const size_t margins = 2 * static_cast<size_t>(drawWidth_ + 1) + 1;
    zonesX_.assign(static_cast<size_t>(width_) + margins, AxisZone{});
    zonesY_.assign(static_cast<size_t>(height_) + margins, AxisZone{});
}

const Surface::AxisZone& Surface::ZoneAt(std::vector<AxisZone>& zones, long p, double origin,
                                         double toPixel, double toUnit, long pixels) {
    // A fast-mapped pixel lies within the margin around the area.
    const long margin = drawWidth_ + 1;
    AxisZone& zone = zones[static_cast<size_t>(p + margin)];
    if (!zone.known) {
        ZoneOf(p, origin, toPixel, toUnit, -static_cast<double>(margin),
               static_cast<double>(pixels + margin), zone.from, zone.to);
        zone.known = true;
    }
    return zone;
}

bool Surface::MapSegment(double x1, double y1, double x2, double y2, Pixel& a, Pixel& b) {
    const bool fastA = FastPixel(x1, y1, a);
    if (FastPixel(x2, y2, b)) {
        SetLastEnd(x2, y2, b);
        if (fastA) return true;
    } else {
        ForgetLastEnd();
    }
    // Near an edge of the area or of a pixel: the exact mapping, and clipping in floating
    // point first, since a curve may hand over points far outside the field.
    Point pa = ToPixel(x1, y1), pb = ToPixel(x2, y2);
    if (!std::isfinite(pa.x) || !std::isfinite(pa.y) || !std::isfinite(pb.x) ||
        !std::isfinite(pb.y))
        return false;
    const double margin = drawWidth_ + 1.0;
    if (!ClipSegment(pa.x, pa.y, pb.x, pb.y, -margin, width_ + margin, height_ + margin))
        return false;
    a = {Nearest(pa.x), Nearest(pa.y)};
    b = {Nearest(pb.x), Nearest(pb.y)};
    return true;
}

const uint32_t* Surface::ScreenPixels() const {
    return screenDiverged_ ? screen_.data() : persistent_.data();
}

PixelRect Surface::TakeChanged() {
    return std::exchange(changed_, PixelRect{});
}

void Surface::TouchRect(long left, long top, long right, long bottom) {
    const auto clamp = [](long v, int hi) { return static_cast<int>(std::clamp(v, 0L, long{hi})); };
    const PixelRect r{clamp(left, width_), clamp(top, height_), clamp(right, width_),
                      clamp(bottom, height_)};
    if (r.Empty()) return;
    if (changed_.Empty()) {
        changed_ = r;
        return;
    }
    changed_ = {std::min(changed_.Left, r.Left), std::min(changed_.Top, r.Top),
                std::max(changed_.Right, r.Right), std::max(changed_.Bottom, r.Bottom)};
}

void Surface::Cls() {
    const uint32_t background = PixelOf(backColor_);
    std::fill(persistent_.begin(), persistent_.end(), background);
    screen_.clear();
    screenDiverged_ = false;
    SetLastFill(Fill{0, 0, width_, height_, background});
    TouchRect(0, 0, width_, height_);
}

uint32_t* Surface::TargetLayer() {
    if (!autoRedraw_ && !screenDiverged_) {
        screen_ = persistent_;
        screenDiverged_ = true;
    }
    return autoRedraw_ ? persistent_.data() : screen_.data();
}

std::array<uint32_t*, 2> Surface::Layers() {
    return {TargetLayer(), autoRedraw_ && screenDiverged_ ? screen_.data() : nullptr};
}

void Surface::Put(const Fill& f) {
    const long left = std::max(f.left, 0L), right = std::min(f.right, long{width_});
    const long top = std::max(f.top, 0L), bottom = std::min(f.bottom, long{height_});
    SetLastFill(lastFill_.JoinedWith(f));
    if (left >= right || top >= bottom) return;
    for (uint32_t* layer : Layers()) {
        if (!layer) continue;
        for (long y = top; y < bottom; ++y)
            std::fill(layer + y * width_ + left, layer + y * width_ + right, f.pixel);
    }
    TouchRect(left, top, right, bottom);
}

void Surface::PutBlock(uint32_t* layer, long px, long py, uint32_t pixel) {
    const long w = drawWidth_;
    if (px >= 0 && py >= 0 && px + w <= width_ && py + w <= height_) {
        for (long y = py; y < py + w; ++y)
            std::fill_n(layer + y * width_ + px, w, pixel);
        return;
    }
    for (long y = std::max(py, 0L); y < std::min(py + w, long{height_}); ++y)
        for (long x = std::max(px, 0L); x < std::min(px + w, long{width_}); ++x)
            layer[y * width_ + x] = pixel;
}

void Surface::Draw(Pixel a, Pixel b, uint32_t pixel) {
    const long w = drawWidth_;
    if (a.x == b.x || a.y == b.y) {
        // A straight run of blocks is one rectangle, the same pixels the stepping would set.
        const Fill f{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + w,
                     std::max(a.y, b.y) + w, pixel};
        if (!lastFill_.Covers(f)) Put(f);
        return;
    }
    for (uint32_t* layer : Layers()) {
        if (!layer) continue;
        long x = a.x, y = a.y;
        const long dx = std::labs(b.x - a.x), dy = -std::labs(b.y - a.y);
        const long sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        long err = dx + dy;
        for (;;) {
            PutBlock(layer, x, y, pixel);
            if (x == b.x && y == b.y) break;
            const long e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }
    TouchRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + w,
              std::max(a.y, b.y) + w);
    // The stepping ends on b's block.
    SetLastFill(lastFill_.JoinedWith(Fill{b.x, b.y, b.x + w, b.y + w, pixel}));
}

void Surface::DrawLine(double x1, double y1, double x2, double y2, Colour colour) {
    const uint32_t pixel = PixelOf(colour);
    Pixel a{}, b{};
    const bool fromLastEnd = x1 == lastEnd_.x && y1 == lastEnd_.y;
    if (fromLastEnd && FastPixel(x2, y2, b)) {
        a = lastEndPixel_;
        SetLastEnd(x2, y2, b);
        Draw(a, b, pixel);
    } else if (MapSegment(x1, y1, x2, y2, a, b)) {
        Draw(a, b, pixel);
    }
    FindRepeatZone(colour);
}

void Surface::CurveIn(Colour colour, double x, double y, const double* xs, const double* ys,
                      size_t n) {
    for (size_t i = 0; i < n;) {
        // Once a segment passes, the next starts at the last end too, so only the zone is left
        // to test.
        if (x == lastEnd_.x && y == lastEnd_.y && colour == repeat_.colour) {
            const RepeatZone zone = repeat_;
            const size_t from = i;
            while (i < n && xs[i] >= zone.left && xs[i] <= zone.right && ys[i] >= zone.top &&
                   ys[i] <= zone.bottom)
                ++i;
            if (i > from) {
                x = xs[i - 1], y = ys[i - 1];
                lastEnd_ = {x, y};
            }
            if (i == n) return;
        }
        DrawLine(x, y, xs[i], ys[i], colour);
        x = xs[i], y = ys[i], ++i;
    }
}

void Surface::PSet(double x, double y, std::optional<Colour> colour) {
    const uint32_t pixel = PixelOf(colour.value_or(foreColor_));
    const Point p = ToPixel(x, y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (p.x < -drawWidth_ - 1.0 || p.x > width_ + 1.0 || p.y < -drawWidth_ - 1.0 ||
        p.y > height_ + 1.0)
        return;
    const Pixel at{Nearest(p.x), Nearest(p.y)};
    Draw(at, at, pixel);
}

} // namespace kurvo
