#pragma once
// The field as a vector picture: what the grid and the drawing run draw, kept as strokes (each
// grid line, each axis, each unbroken piece of a curve) with their colour and width, for the
// SVG and PDF files that stay sharp at any size.
//
// What it keeps follows the persistent picture: only drawing made with AutoRedraw on, cleared
// by Cls. A stroke's points are in the coordinates they were drawn in, and it names that system.
// The curves break where the run breaks them: a Line that starts where the last one ended, in
// the same colour, width and system, extends its stroke; anything else begins another. A PSet
// begins a stroke of one point, which a Line from it extends.
//
// A curve on a wide field takes hundreds of thousands of samples, most of them on a spot (a
// pixel at four times the field's resolution) already taken or in a straight run, so points are
// merged: one landing on the spot of the point before it replaces that point, and one that the
// line from the last corner to a later point passes within half a spot is dropped. Files stay
// small and memory flat, and no point strays from its place by more than a spot. Like the
// raster, the recording cuts what lies far outside the field at a margin around it.
#include "plot/DrawSink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kurvo {

struct VectorPoint {
    double X = 0, Y = 0;
};

// The corners of a Scale: (X1, Y1) is the centre of the top-left pixel, (X2, Y2) that of the
// bottom-right one.
struct VectorSystem {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct Stroke {
    Colour Pen = 0;
    int Width = 1;
    size_t System = 0; // into VectorPicture::Systems()
    // One point: a dot, a square Width pixels a side.
    std::vector<VectorPoint> Points;
};

class VectorPicture final : public DrawSink {
  public:
    VectorPicture(int width, int height, Colour background = kWhite);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Scale(double x1, double y1, double x2, double y2) override;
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
    void SetDrawWidth(int w) override;
    void SetAutoRedraw(bool on) override;

    Colour BackColor() const override { return background_; }
    const std::vector<Stroke>& Strokes() const { return strokes_; }
    const std::vector<VectorSystem>& Systems() const { return systems_; }
    // Where a point of the stroke lies on the area, in pixels from its top-left corner: the
    // middle of the block of Width pixels that the raster sets for it.
    VectorPoint Place(const Stroke& stroke, VectorPoint p) const;

    // Spots a pixel a side: the grain of the merging of points.
    static constexpr double kSpotsPerPixel = 4;

  private:
    // Lines and curves alike: most samples of a curve on a wide field stay near the field, in
    // the spot of the point before, which only moves the run's end.
    void CurveIn(Colour colour, double x, double y, const double* xs, const double* ys, size_t n);
    // Whether a Line from (x1, y1) may extend the last stroke as it is.
    bool GoesOn(double x1, double y1, Colour colour) const {
        return open_ && autoRedraw_ && x1 == lastEnd_.X && y1 == lastEnd_.Y &&
               colour == strokes_.back().Pen;
    }
    // How many of the n points from (xs, ys) on stay near the field, in the spot of the last
    // point, on a stroke that goes on: each only moves the run's end, which goes to the last of
    // them.
    size_t StayInSpot(const double* xs, const double* ys, size_t n);
    void NewSpotLine(double x1, double y1, double x2, double y2, Colour colour);
    // A pixel-centre place in spots: whole numbers, held as doubles so that the test per sample
    // needs no conversion.
    struct Spot {
        double X = 0, Y = 0;
        bool operator==(const Spot&) const = default;
    };
    static Spot SpotOf(VectorPoint pixel);
    // Pixel-centre coordinates in the current system.
    VectorPoint ToPixel(double x, double y) const {
        const VectorSystem& s = systems_.back();
        return {(x - s.X1) * toPixelX_, (y - s.Y1) * toPixelY_};
    }
    // Within the margin around the area that the recording keeps uncut.
    bool IsNear(VectorPoint p) const {
        return p.X >= near_.Low && p.X <= near_.Right && p.Y >= near_.Low && p.Y <= near_.Bottom;
    }
    VectorPoint FromPixel(VectorPoint p) const;
    void SetSystem(const VectorSystem& s);
    void Begin(Colour pen, VectorPoint at, VectorPoint pixel);
    void Add(VectorPoint at, VectorPoint pixel);
    void StartRun(VectorPoint pixel);

    int width_, height_;
    Colour background_;
    Colour foreColor_ = 0;
    int drawWidth_ = 1;
    // The margin around the area that the recording keeps, in pixel-centre coordinates: kept
    // with the width, so that the tests per sample need no conversions.
    struct Near {
        double Low, Right, Bottom;
    };
    Near near_;
    void SetNear();
    bool autoRedraw_ = false;
    std::vector<VectorSystem> systems_;  // the last is in force
    double toPixelX_ = 0, toPixelY_ = 0; // its pixels per unit
    std::vector<Stroke> strokes_;
    // Whether the last stroke may go on, and from where: the end of the last Line or PSet as it
    // was given.
    bool open_ = false;
    VectorPoint lastEnd_, lastEndPixel_;
    // The straight run the last stroke ends in: from its last corner (the anchor) to the point
    // after it (the candidate), with the directions from the anchor that keep every point merged
    // into the run within the tolerance, and the farthest of them.
    VectorPoint anchor_, candidate_;
    Spot lastSpot_;
    bool hasCandidate_ = false;
    VectorPoint lowest_, highest_;
    double reach_ = 0;
};

} // namespace kurvo
