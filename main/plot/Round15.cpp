// The 15-digit text form of a value and the rounding to 15 significant digits that reading it
// back gives, which every sample goes through twice (for X and for Y).
#include "plot/Round15.h"

#include "core/Text.h"
#include "plot/Expression.h"
#include "plot/Formula.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace kurvo {
namespace {

using expr::kPow10;

// Text past the largest double reads back as infinity, as strtod reads it.
double ReadBack(const std::string& text, double value) {
    double read = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), read).ec != std::errc())
        return std::copysign(HUGE_VAL, value);
    return read;
}

// a * 10^k for k >= 0, a / 10^-k below: one correctly rounded operation by an exact power.
inline double Scale(double a, int k) {
    return k >= 0 ? a * kPow10[k] : a / kPow10[-k];
}

} // namespace

std::string FormatNumber15(double value) {
    // VBScript writes a negative zero as "0": zero is not a negative value.
    if (value == 0) value = 0;
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

namespace {

// The digits that "%.15g" keeps are round-half-even(|v| * 10^k) for the k that leaves 15 digits
// before the point. With an exact power of ten the scaled value t is one rounding away from
// the true product, so it can only be on the wrong side of a half-way point by landing exactly
// on it; then the exact remainder (one fused multiply-add) tells the side. Scaling the whole
// number back is one correctly rounded operation on exact operands, which is what reading the
// digits as text gives. Gives false for the values outside the range where this holds: zero,
// the smallest and largest magnitudes, infinities and NaN.
[[gnu::always_inline]] inline bool RoundScaled(double value, double& rounded) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // floor(binaryExponent * log10(2)) for every exponent of the range below: the decimal
    // exponent of the value, or one less, so t is at least 1e14 and at most one step too large.
    const int decimalExponent = (binaryExponent * 78913) >> 18;
    int k = 14 - decimalExponent;
    if (k < -21 || k > 22) return false;
    const double a = std::fabs(value);
    double t = Scale(a, k);
    if (t >= 1e15) t = Scale(a, --k);

    double n = (t + 0x1p52) - 0x1p52;
    if (const double d = t - n; d == 0.5 || d == -0.5) {
        const double excess = k >= 0 ? std::fma(a, kPow10[k], -t) : std::fma(-t, kPow10[-k], a);
        if (excess > 0)
            n = t + 0.5;
        else if (excess < 0)
            n = t - 0.5;
    }
    rounded = std::copysign(k >= 0 ? n / kPow10[k] : n * kPow10[-k], value);
    return true;
}

} // namespace

double Round15(double value) {
    if (double rounded; RoundScaled(value, rounded)) return rounded;
    if (!std::isfinite(value) || value == 0) return value;
    return ReadBack(FormatNumber15(value), value);
}

namespace expr {

// Zero and an overflow are left to the branch that values outside the scaled range take, so
// that the common value pays for neither.
EvalResult RoundedY(double value) {
    if (double rounded; RoundScaled(value, rounded)) return EvalResult{true, 0, rounded};
    // txtCurY's text of a negative zero is "0".
    if (value == 0) return EvalResult{true, 0, 0.0};
    const double y = ReadBack(FormatNumber15(value), value);
    if (!std::isfinite(y)) return EvalResult{false, kErrOverflow, 0};
    return EvalResult{true, 0, y};
}

} // namespace expr

} // namespace kurvo
