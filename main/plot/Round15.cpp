// The 15-digit text form of a value and the rounding to 15 significant digits that reading it
// back gives, which every sample goes through twice (for X and for Y).
#include "plot/Round15.h"

#include "core/Text.h"
#include "plot/Formula.h"
#include "plot/Round15Scaled.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kurvo {
namespace {

// The "%.15G" digits of a finite, non-zero value, in a buffer of its own: the rounding's text
// path needs no string, and reading back takes either case of the exponent's letter.
struct Digits15 {
    std::array<char, 32> Buffer;
    const char* End;
    explicit Digits15(double value)
        : End(std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), value,
                            std::chars_format::general, 15)
                  .ptr) {}
};

// Text past the largest double reads back as infinity, as strtod reads it.
double ReadBack(const Digits15& digits, double value) {
    double read = 0;
    if (std::from_chars(digits.Buffer.data(), digits.End, read).ec != std::errc())
        return std::copysign(HUGE_VAL, value);
    return read;
}

// The magnitudes past the exact powers of ten of RoundScaled, below about 1e-8 and above 1e36
// (2^(X/3) on a wide field, say): the same scaling, rounding and scaling back, in the 64-bit
// precision of the x87's long double, with powers of ten that are correctly rounded there. Each
// result then lies within 2^-62 of its exact value, relatively, so where that leaves the
// rounding in no doubt it is the text's; false for the rare rest, and for the far ends, where
// doubles thin out or overflow, which go through text (as everything does where long double
// is another format).
#if LDBL_MANT_DIG == 64
class ExtendedPowers {
  public:
    static constexpr int kMost = 310;
    ExtendedPowers() {
        for (int k = -kMost; k <= kMost; ++k)
            powers_[k + kMost] = std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
    }
    long double operator[](int k) const { return powers_[k + kMost]; }

  private:
    std::array<long double, 2 * kMost + 1> powers_;
};

bool RoundExtended(double value, double& rounded) {
    static const ExtendedPowers power;
    const int binaryExponent =
        static_cast<int>((std::bit_cast<uint64_t>(value) >> 52) & 0x7FF) - 1023;
    const int decimalExponent = (binaryExponent * 78913) >> 18;
    if (decimalExponent < -290 || decimalExponent > 300) return false;
    const long double a = std::fabs(value);
    int k = 14 - decimalExponent;
    long double t = a * power[k];
    if (t >= 1e15L) t = a * power[--k];
    // Within 2^-13 of the exact scaled value, which has its 15 digits before the point.
    if (!(t > 1e14L + 1 && t < 1e15L - 1)) return false;
    const long double n = (t + 0x1p63L) - 0x1p63L; // the nearest whole number, ties to even
    if (std::fabs(t - n) > 0.5L - 0x1p-10L) return false;
    const long double r = n * power[-k];
    const double nearest = static_cast<double>(r);
    if (!std::isfinite(nearest) || nearest < DBL_MIN) return false;
    // The half-way point to the neighbour on r's side, where the rounding to double turns.
    const uint64_t bits = std::bit_cast<uint64_t>(nearest);
    const double neighbour = std::bit_cast<double>(r > nearest ? bits + 1 : bits - 1);
    const long double turn = (static_cast<long double>(nearest) + neighbour) / 2;
    if (std::fabs(r - turn) <= r * 0x1p-61L) return false;
    rounded = std::copysign(nearest, value);
    return true;
}
#else
bool RoundExtended(double, double&) {
    return false;
}
#endif

} // namespace

std::string FormatNumber15(double value) {
    // VBScript writes a negative zero as "0": zero is not a negative value.
    if (value == 0) value = 0;
    const Digits15 digits(value);
    std::string text(digits.Buffer.data(), digits.End);
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

namespace round15 {

double RoundedElsewhere(double value) {
    if (!std::isfinite(value) || value == 0) return value;
    if (double rounded; RoundExtended(value, rounded)) return rounded;
    return ReadBack(Digits15(value), value);
}

EvalResult RoundedYElsewhere(double value) {
    // The text of a negative zero is "0".
    if (value == 0) return EvalResult{true, 0, 0.0};
    if (double rounded; RoundExtended(value, rounded)) return EvalResult{true, 0, rounded};
    const double y = ReadBack(Digits15(value), value);
    if (!std::isfinite(y)) return EvalResult{false, kErrOverflow, 0};
    return EvalResult{true, 0, y};
}

} // namespace round15

double Round15(double value) {
    return round15::Round15Inline(value);
}

} // namespace kurvo
