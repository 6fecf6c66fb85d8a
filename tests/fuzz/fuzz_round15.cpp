// The 15-digit rounding on any doubles: each eight bytes of the input, and its neighbours on
// either side, round as their "%.15g" text reads back, bit for bit.
#include "FuzzCheck.h"
#include "plot/Round15.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double ThroughText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return std::strtod(text, nullptr);
}

void Check(double v) {
    if (std::isnan(v)) return;
    const double got = kurvo::Round15(v), expected = ThroughText(v);
    if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(expected)) return;
    char line[120];
    std::snprintf(line, sizeof line, "%.17g rounds to %.17g, its text to %.17g", v, got, expected);
    kurvo::fuzz::Fail(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint64_t bits = 0;
        std::memcpy(&bits, data + at, 8);
        const double v = std::bit_cast<double>(bits);
        Check(v);
        Check(std::nextafter(v, HUGE_VAL));
        Check(std::nextafter(v, -HUGE_VAL));
    }
    return 0;
}
