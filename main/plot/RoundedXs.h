#pragma once
#include "plot/Round15.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kurvo {

// The samples' X rounded to 15 digits, as every slot's formula sees them. The first slot over a
// field rounds them and keeps, for each of the first kKept samples (1 MB), how many steps of the
// last binary digit the rounding moved X: a few dozen at most, so a byte each. The next slots move
// X by those steps again, which is exact and far cheaper than rounding it.
class RoundedXs {
  public:
    static constexpr size_t kKept = size_t{1} << 20;

    // Before the samples of a slot, with the field they are taken on.
    void Start(double minX, double maxX) {
        if (minX != minX_ || maxX != maxX_) {
            minX_ = minX, maxX_ = maxX;
            steps_.clear();
        }
        next_ = 0;
    }
    // seenXs[i] = Round15(xs[i]) for the next n samples xs of the slot.
    void Next(const double* xs, double* seenXs, size_t n) {
        const size_t first = next_;
        next_ += n;
        const size_t known = std::min(n, steps_.size() - std::min(first, steps_.size()));
        for (size_t i = 0; i < known; ++i)
            seenXs[i] = FromSteps(xs[i], steps_[first + i]);
        for (size_t i = known; i < n; ++i) {
            seenXs[i] = Round15(xs[i]);
            if (first + i == steps_.size() && steps_.size() < kKept)
                steps_.push_back(StepsBetween(xs[i], seenXs[i]));
        }
    }

    // How many steps of the last binary digit the rounding moved x to rounded (kFar where that
    // does not fit in a byte), and x rounded again from those steps: exactly Round15(x).
    static int8_t StepsBetween(double x, double rounded) {
        const uint64_t difference = std::bit_cast<uint64_t>(rounded) - std::bit_cast<uint64_t>(x);
        const auto steps = static_cast<int64_t>(difference);
        return steps > kFar && steps <= 127 ? static_cast<int8_t>(steps) : kFar;
    }
    static double FromSteps(double x, int8_t steps) {
        return steps == kFar ? Round15(x) : Moved(x, steps);
    }

  private:
    // Adding to a double's bits moves it by that many representable values, across powers of
    // two alike, in the direction of its sign.
    static double Moved(double x, int8_t steps) {
        return std::bit_cast<double>(std::bit_cast<uint64_t>(x) + static_cast<uint64_t>(steps));
    }

    static constexpr int8_t kFar = -128; // rounded again, where the steps do not fit
    double minX_ = NAN, maxX_ = NAN;
    std::vector<int8_t> steps_;
    size_t next_ = 0;
};

// seenXs[i] = Round15(xs[i]) for n samples, where no steps are kept for them.
inline void RoundEach(const double* xs, double* seenXs, size_t n) {
    for (size_t i = 0; i < n; ++i)
        seenXs[i] = Round15(xs[i]);
}

} // namespace kurvo
