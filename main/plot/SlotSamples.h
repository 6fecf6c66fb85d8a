#pragma once
// The slots a drawing run draws and the samples it takes of each, shared by the run, the
// workers that evaluate ahead of it and the trace.
#include "plot/Field.h"

#include <cstddef>
#include <vector>

namespace kurvo {

// Whether the run draws a slot: marked, and its text not blank.
bool IsDrawnSlot(const Field& state, int slot);

// The samples of one slot as the run takes them, in blocks: up to n of them from x on into
// out, x moved past them. X goes by repeated addition of 0.005, never recomputed from a count,
// so the drift of the additions decides the last sample (the default field ends at
// 9.99500000000033, not 10).
size_t TakeSamples(double& x, double maxX, double* out, size_t n);
// Where TakeSamples goes on after a block whose last sample is x.
inline double SampleAfter(double x) {
    return x + 0.005;
}
// How many samples the run takes at a time: their X, the X their formula sees and its Y for
// each are worked out together, since one call of the formula for many samples costs less.
inline constexpr size_t kSampleBlock = 256;

// The same samples one by one; treat(x) gives false to stop early.
template <class F> bool ForEachSample(double minX, double maxX, F&& treat) {
    double block[kSampleBlock];
    double x = minX;
    while (const size_t n = TakeSamples(x, maxX, block, kSampleBlock))
        for (size_t i = 0; i < n; ++i)
            if (!treat(block[i])) return false;
    return true;
}

// The same samples as a list.
std::vector<double> SampleXs(double minX, double maxX);

} // namespace kurvo
