#include "plot/SlotSamples.h"

#include <string>

namespace kurvo {

bool IsDrawnSlot(const Field& state, int slot) {
    return state.Slots[slot].Marked &&
           state.Slots[slot].Text.find_first_not_of(' ') != std::string::npos;
}

// Out of line, so that the chain of additions stays in a register: inlined into the run, it
// went through memory at every sample.
[[gnu::noinline]] size_t TakeSamples(double& x, double maxX, double* out, size_t n) {
    double next = x;
    size_t taken = 0;
    for (; taken < n && next <= maxX; next = SampleAfter(next))
        out[taken++] = next;
    x = next;
    return taken;
}

std::vector<double> SampleXs(double minX, double maxX) {
    std::vector<double> xs;
    ForEachSample(minX, maxX, [&](double x) {
        xs.push_back(x);
        return true;
    });
    return xs;
}

} // namespace kurvo
