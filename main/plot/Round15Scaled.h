#pragma once
// The common case of the 15-digit rounding, inline, so that the per-sample evaluation pays no
// call for it; the text-based rest stays out of line in Round15.cpp.
#include "plot/Expression.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kurvo::round15 {

// a * 10^k for k >= 0, a / 10^-k below: one correctly rounded operation by an exact power.
inline double Scale(double a, int k) {
    return k >= 0 ? a * expr::kPow10[k] : a / expr::kPow10[-k];
}

// The digits that "%.15g" keeps are round-half-even(|v| * 10^k) for the k that leaves 15 digits
// before the point. With an exact power of ten the scaled value t is one rounding away from
// the true product, so it can only be on the wrong side of a half-way point by landing exactly
// on it; then the exact remainder (one fused multiply-add) tells the side. Scaling the whole
// number back is one correctly rounded operation on exact operands, which is what reading the
// digits as text gives. Gives false for the values outside the range where this holds: zero,
// the smallest and largest magnitudes, infinities and NaN.
[[gnu::always_inline]] inline bool RoundScaled(double value, double& rounded) {
    using expr::kPow10;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // floor(binaryExponent * log10(2)) for every exponent of the range below: the decimal
    // exponent of the value, or one less, so t is at least 1e14 and at most one step too large.
    const int decimalExponent = (binaryExponent * 78913) >> 18;
    int k = 14 - decimalExponent;
    if (k < -21 || k > 22) [[unlikely]]
        return false;
    const double a = std::fabs(value);
    double t = Scale(a, k);
    if (t >= 1e15) [[unlikely]]
        t = Scale(a, --k);

    double n = (t + 0x1p52) - 0x1p52;
    if (const double d = t - n; d == 0.5 || d == -0.5) [[unlikely]] {
        const double excess = k >= 0 ? std::fma(a, kPow10[k], -t) : std::fma(-t, kPow10[-k], a);
        if (excess > 0)
            n = t + 0.5;
        else if (excess < 0)
            n = t - 0.5;
    }
    rounded = std::copysign(k >= 0 ? n / kPow10[k] : n * kPow10[-k], value);
    return true;
}

// Round15 and RoundedYInline for the values RoundScaled leaves.
double RoundedElsewhere(double value);
EvalResult RoundedYElsewhere(double value);

[[gnu::always_inline]] inline double Round15Inline(double value) {
    if (double rounded; RoundScaled(value, rounded)) return rounded;
    return RoundedElsewhere(value);
}

// The Y of a finite value as reading its FormatNumber15 text back gives it: Round15, but a negative
// zero is 0, and a value whose text is past the largest double fails with an overflow. Both are
// left to the branch that values outside the scaled range take, so the common value pays for
// neither.
[[gnu::always_inline]] inline EvalResult RoundedYInline(double value) {
    if (double rounded; RoundScaled(value, rounded)) return EvalResult{true, 0, rounded};
    return RoundedYElsewhere(value);
}

} // namespace kurvo::round15
