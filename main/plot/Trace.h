#pragma once
// Trace: which drawn curve passes near a point of the field, and that slot's value at the
// sample the run took nearest to the point's X, worked out as the run works it out.
#include "plot/Field.h"
#include "plot/FieldNavigation.h"
#include "plot/Formula.h"

#include <optional>
#include <string>
#include <vector>

namespace kurvo {

struct TracePoint {
    int Slot = 0;
    Colour SlotColour = 0;
    double SampleX = 0; // the run's sample nearest the point's X
    EvalResult Y;
    // "f2(1.235) = 4.56789": the value as `kurvo-cli eval` prints it for that X, "fail" where
    // the formula fails.
    std::string Text() const;
};

// The samples of a drawing run over one field, found by number without adding up to each one
// again: every 4096th is kept, from one pass through them all when this is made.
class RunSamples {
  public:
    RunSamples(double minX, double maxX);
    size_t Count() const { return count_; }
    // Samples first to first + n - 1 (first + n <= Count()).
    std::vector<double> Range(size_t first, size_t n) const;
    // The sample nearest x.
    double Nearest(double x) const;

  private:
    double minX_, maxX_;
    size_t count_ = 0;
    std::vector<double> kept_;
};

class CurveTracer {
  public:
    // drawn: the slots and bounds the picture was drawn with; width, height: the field's pixels.
    CurveTracer(const Field& drawn, int width, int height);
    // The nearest curve within `radius` pixels of the pixel (px, py), later slots first on a tie
    // since they are drawn over earlier ones; none when no curve passes there.
    std::optional<TracePoint> At(double px, double py, double radius = 4) const;
    const FieldBounds& Bounds() const { return bounds_; }

  private:
    struct Slot {
        int Index;
        Colour SlotColour;
        CompiledFormula Formula;
    };
    double Distance(const Slot& slot, double px, double py, double radius) const;

    FieldBounds bounds_;
    FieldMapping map_;
    RunSamples samples_;
    std::vector<Slot> slots_;
};

} // namespace kurvo
