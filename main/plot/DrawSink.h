#pragma once
// What the grid and the drawing run draw on: the field's operations, by their platform names.
// The raster surface is one sink; a vector recording of the same operations is another, and a
// tee hands every operation to two, so a picture and its recording are drawn by one run.
#include "core/Colour.h"

#include <cmath>
#include <cstddef>
#include <optional>

namespace kurvo {

// Whether Scale's corners span an area that coordinates can be mapped onto.
inline bool SpansArea(double x1, double y1, double x2, double y2) {
    return x1 != x2 && y1 != y2 && std::isfinite(x1 - x2) && std::isfinite(y1 - y2);
}

class DrawSink {
  public:
    virtual ~DrawSink() = default;

    // The inner area in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // What Cls clears to.
    virtual Colour BackColor() const = 0;

    // (x1, y1) becomes the centre of the top-left pixel, (x2, y2) that of the bottom-right one.
    // Throws VbError for corners that span no area.
    virtual void Scale(double x1, double y1, double x2, double y2) = 0;
    virtual void Cls() = 0;
    virtual void Line(double x1, double y1, double x2, double y2, Colour colour) = 0;
    // In the fore colour.
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void PSet(double x, double y, std::optional<Colour> colour = {}) = 0;
    // Lines in the fore colour from (x, y) to the first of the n points (xs[i], ys[i]) and on
    // from each to the next: a stretch of a curve in one call, so that a sink keeps what its
    // test per sample needs at hand instead of being called for every sample.
    virtual void Curve(double x, double y, const double* xs, const double* ys, size_t n) {
        for (size_t i = 0; i < n; x = xs[i], y = ys[i], ++i)
            Line(x, y, xs[i], ys[i]);
    }
    virtual void SetForeColor(Colour c) = 0;
    virtual void SetDrawWidth(int w) = 0;
    // On: drawing goes into the persistent picture; off: it is not kept.
    virtual void SetAutoRedraw(bool on) = 0;
};

// Every operation to both sinks, the first first: where the first refuses one (a Scale without
// area), the second never sees it. Of the sinks' own types, so that their calls need no lookup.
template <class First, class Second> class DrawTee final : public DrawSink {
  public:
    DrawTee(First& first, Second& second) : first_(first), second_(second) {}

    int Width() const override { return first_.Width(); }
    int Height() const override { return first_.Height(); }
    Colour BackColor() const override { return first_.BackColor(); }
    void Scale(double x1, double y1, double x2, double y2) override {
        first_.Scale(x1, y1, x2, y2);
        second_.Scale(x1, y1, x2, y2);
    }
    void Cls() override {
        first_.Cls();
        second_.Cls();
    }
    void Line(double x1, double y1, double x2, double y2, Colour colour) override {
        first_.Line(x1, y1, x2, y2, colour);
        second_.Line(x1, y1, x2, y2, colour);
    }
    void Line(double x1, double y1, double x2, double y2) override {
        first_.Line(x1, y1, x2, y2);
        second_.Line(x1, y1, x2, y2);
    }
    void PSet(double x, double y, std::optional<Colour> colour = {}) override {
        first_.PSet(x, y, colour);
        second_.PSet(x, y, colour);
    }
    void Curve(double x, double y, const double* xs, const double* ys, size_t n) override {
        first_.Curve(x, y, xs, ys, n);
        second_.Curve(x, y, xs, ys, n);
    }
    void SetForeColor(Colour c) override {
        first_.SetForeColor(c);
        second_.SetForeColor(c);
    }
    void SetDrawWidth(int w) override {
        first_.SetDrawWidth(w);
        second_.SetDrawWidth(w);
    }
    void SetAutoRedraw(bool on) override {
        first_.SetAutoRedraw(on);
        second_.SetAutoRedraw(on);
    }

  private:
    First& first_;
    Second& second_;
};

} // namespace kurvo
