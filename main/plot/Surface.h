#pragma once
// The drawing field: a raster of 32-bit pixels with a user coordinate system, the drawing
// operations the plotter needs, and a persistent image that export and printing take.
//
// Coordinates: after Scale(x1, y1, x2, y2), (x1, y1) is the centre of the top-left pixel and
// (x2, y2) the centre of the bottom-right one, so lines drawn on the bounds of a field are
// visible on all four edges. Lines and dots of width w cover w x w pixels from the mapped
// pixel to the right and down. Everything is clipped to the inner area.
#include "core/PlotState.h"

#include <cstdint>
#include <filesystem>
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

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // row by row from the top
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

class Surface {
  public:
    Surface(int width, int height, Colour background = kWhite);

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Scale(double x1, double y1, double x2, double y2);
    double ScaleWidth() const { return x2_ - x1_; }
    double ScaleHeight() const { return y2_ - y1_; }

    void Cls();
    void Line(double x1, double y1, double x2, double y2, std::optional<Colour> colour = {});
    void PSet(double x, double y, std::optional<Colour> colour = {});

    void SetForeColor(Colour c) { foreColor_ = c; }
    Colour ForeColor() const { return foreColor_; }
    void SetBackColor(Colour c) { backColor_ = c; }
    void SetDrawWidth(int w) { drawWidth_ = w < 1 ? 1 : w; }
    int DrawWidth() const { return drawWidth_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }
    bool AutoRedraw() const { return autoRedraw_; }

    // The persistent image: everything drawn with AutoRedraw on since the last Cls.
    Picture Image() const { return Picture{width_, height_, persistent_}; }
    // What the window shows.
    const uint32_t* ScreenPixels() const;
    // Grows with every change, so a view can tell when to repaint.
    uint64_t Generation() const { return generation_; }

  private:
    struct Point {
        double x, y;
    };
    Point ToPixel(double x, double y) const;
    void Plot(std::vector<uint32_t>& layer, long px, long py, uint32_t pixel);
    void Rasterise(std::vector<uint32_t>& layer, Point a, Point b, uint32_t pixel);
    std::vector<uint32_t>& TargetLayer();

    int width_, height_;
    double x1_ = 0, y1_ = 0, x2_, y2_;
    Colour foreColor_ = 0;
    Colour backColor_;
    int drawWidth_ = 1;
    bool autoRedraw_ = false;
    bool screenDiverged_ = false; // the screen holds drawing made with AutoRedraw off
    std::vector<uint32_t> persistent_;
    std::vector<uint32_t> screen_;
    uint64_t generation_ = 0;
};

// Writes a picture as a 24-bit Windows bitmap, replacing the file only when the whole new file
// is written (through a symbolic link, its target; a read-only file is kept). Throws VbError
// with the system's reason on failure.
void SavePicture(const Picture& picture, const std::filesystem::path& path);
// Reads a 24- or 32-bit uncompressed bitmap written by SavePicture or a common image tool.
Picture LoadBitmap(const std::filesystem::path& path);

} // namespace kurvo
