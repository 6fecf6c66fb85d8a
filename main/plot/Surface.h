#pragma once
// The drawing field: a raster of 32-bit pixels with a user coordinate system, the drawing
// operations the plotter needs, and a persistent image that export and printing take.
//
// Coordinates: after Scale(x1, y1, x2, y2), (x1, y1) is the centre of the top-left pixel and
// (x2, y2) the centre of the bottom-right one, so lines drawn on the bounds of a field are
// visible on all four edges. Lines and dots of width w cover w x w pixels from the mapped
// pixel to the right and down. Everything is clipped to the inner area.
//
// A curve of many samples mostly repeats the pixel it already set, so drawing costs follow
// the pixels that change: the mapping multiplies where it can do so exactly, straight lines
// are filled as rectangles, and a segment that would set only what the last one left is
// skipped.
#include "core/Colour.h"
#include "plot/DrawSink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

namespace kurvo {

// Pixels are 0xFFRRGGBB, the layout of QImage::Format_RGB32.
inline uint32_t PixelOf(Colour c) {
    const uint32_t v = static_cast<uint32_t>(c);
    return 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}
inline Colour ColourOf(uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Pixel rectangle from (Left, Top) up to but not including (Right, Bottom).
struct PixelRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
};

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // row by row from the top
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

class Surface final : public DrawSink {
  public:
    Surface(int width, int height, Colour background = kWhite);

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Scale(double x1, double y1, double x2, double y2) override;
    double ScaleWidth() const { return x2_ - x1_; }
    double ScaleHeight() const { return y2_ - y1_; }

    void Cls() override;
    void Line(double x1, double y1, double x2, double y2, Colour colour) override {
        CurveIn(colour, x1, y1, &x2, &y2, 1);
    }
    void Line(double x1, double y1, double x2, double y2) override {
        CurveIn(foreColor_, x1, y1, &x2, &y2, 1);
    }
    void PSet(double x, double y, std::optional<Colour> colour = {}) override;
    void Curve(double x, double y, const double* xs, const double* ys, size_t n) override {
        CurveIn(foreColor_, x, y, xs, ys, n);
    }

    void SetForeColor(Colour c) override { foreColor_ = c; }
    Colour ForeColor() const { return foreColor_; }
    void SetBackColor(Colour c) { backColor_ = c; }
    Colour BackColor() const override { return backColor_; }
    void SetDrawWidth(int w) override;
    int DrawWidth() const { return drawWidth_; }
    void SetAutoRedraw(bool on) override;
    bool AutoRedraw() const { return autoRedraw_; }

    // The persistent image: everything drawn with AutoRedraw on since the last Cls.
    Picture Image() const { return Picture{width_, height_, persistent_}; }
    // What the window shows.
    const uint32_t* ScreenPixels() const;
    // The part of the screen changed since the last call, so a view repaints only that.
    PixelRect TakeChanged();

  private:
    struct Point {
        double x, y;
    };
    struct Pixel {
        long x, y;
    };
    // A rectangle whose pixels, inside the area, all hold one value.
    struct Fill {
        long left = 0, top = 0, right = 0, bottom = 0;
        uint32_t pixel = 0;
        bool Covers(const Fill& f) const {
            return pixel == f.pixel && left <= f.left && top <= f.top && right >= f.right &&
                   bottom >= f.bottom;
        }
        // This and f, just set, as one rectangle where they line up and meet: a curve going up
        // and down within a column then finds its earlier runs there and skips them.
        Fill JoinedWith(const Fill& f) const {
            if (pixel != f.pixel) return f;
            if (left == f.left && right == f.right && top <= f.bottom && f.top <= bottom)
                return {left, std::min(top, f.top), right, std::max(bottom, f.bottom), pixel};
            if (top == f.top && bottom == f.bottom && left <= f.right && f.left <= right)
                return {std::min(left, f.left), top, std::max(right, f.right), bottom, pixel};
            return f;
        }
    };
    void SetCorners(double x1, double y1, double x2, double y2);
    // Lines and curves alike: most segments of a long curve start where the last line ended
    // and stay on its pixel, which already holds their colour; they change nothing, and cost
    // only the test of the repeat zone.
    void CurveIn(Colour colour, double x, double y, const double* xs, const double* ys, size_t n);
    void DrawLine(double x1, double y1, double x2, double y2, Colour colour);
    Point ToPixel(double x, double y) const;
    bool FastPixel(double x, double y, Pixel& out) const;
    void SetLastEnd(double x, double y, Pixel p);
    void ForgetLastEnd();
    // Every change of the last fill makes the repeat zone found from it stale.
    void SetLastFill(const Fill& f);
    void FindRepeatZone(Colour colour);
    bool MapSegment(double x1, double y1, double x2, double y2, Pixel& a, Pixel& b);
    void Draw(Pixel a, Pixel b, uint32_t pixel);
    void Put(const Fill& f);
    void PutBlock(uint32_t* layer, long px, long py, uint32_t pixel);
    void TouchRect(long left, long top, long right, long bottom);
    uint32_t* TargetLayer();
    // The layers a drawing goes to: the target, and the diverged screen too while AutoRedraw is
    // on (nullptr where there is no second).
    std::array<uint32_t*, 2> Layers();

    int width_, height_;
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    double toPixelX_ = 0, toPixelY_ = 0; // pixels per unit: the mapping's division done once
    double toUnitX_ = 0, toUnitY_ = 0;   // units per pixel
    Colour foreColor_ = 0;
    Colour backColor_;
    int drawWidth_ = 1;
    bool autoRedraw_ = false;
    bool screenDiverged_ = false; // the screen holds drawing made with AutoRedraw off
    std::vector<uint32_t> persistent_;
    std::vector<uint32_t> screen_;
    PixelRect changed_;
    // The last rectangle drawn, still untouched since, so a drawing inside it in its own colour
    // changes nothing; empty when there is none.
    Fill lastFill_;
    // The end of the last line and its pixel, which the next segment of a curve starts from;
    // NaN, which equals no point, when there is none.
    Point lastEnd_{kNoPoint, kNoPoint};
    Pixel lastEndPixel_{0, 0};
    static constexpr double kNoPoint = std::numeric_limits<double>::quiet_NaN();
    // Where a line from the last end may end in this colour and set only pixels that already
    // hold it: the last end's pixel, in units, proven to map there. None where left > right.
    struct RepeatZone {
        double left = 1, right = 0, top = 1, bottom = 0;
        Colour colour = 0;
    } repeat_;
    // The zone of each pixel of an axis (margins included) once found, by pixel plus margin: a
    // curve comes back to the same pixels over and over, and finding a zone costs more than the
    // rest of a segment. Not yet found where from > to and known is false.
    struct AxisZone {
        double from = 1, to = 0;
        bool known = false;
    };
    std::vector<AxisZone> zonesX_, zonesY_;
    const AxisZone& ZoneAt(std::vector<AxisZone>& zones, long p, double origin, double toPixel,
                           double toUnit, long pixels);
    void ForgetZones();
};

// Writes a picture as a 24-bit Windows bitmap, replacing the file only when the whole new file
// is written. Throws VbError with the system's reason on failure.
void SavePicture(const Picture& picture, const std::filesystem::path& path);
// Reads a 24- or 32-bit uncompressed bitmap written by SavePicture or a common image tool.
Picture LoadBitmap(const std::filesystem::path& path);

} // namespace kurvo
