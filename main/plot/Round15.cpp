// The 15-digit text form of a value and the rounding to 15 significant digits that reading it
// back gives, which every sample goes through twice (for X and for Y).
#include "plot/Round15.h"

#include "core/Text.h"
#include "plot/Formula.h"
#include "plot/Round15Scaled.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kurvo {
namespace {

// Text past the largest double reads back as infinity, as strtod reads it.
double ReadBack(const std::string& text, double value) {
    double read = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), read).ec != std::errc())
        return std::copysign(HUGE_VAL, value);
    return read;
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

namespace round15 {

double RoundedElsewhere(double value) {
    if (!std::isfinite(value) || value == 0) return value;
    return ReadBack(FormatNumber15(value), value);
}

EvalResult RoundedYElsewhere(double value) {
    // The text of a negative zero is "0".
    if (value == 0) return EvalResult{true, 0, 0.0};
    const double y = ReadBack(FormatNumber15(value), value);
    if (!std::isfinite(y)) return EvalResult{false, kErrOverflow, 0};
    return EvalResult{true, 0, y};
}

} // namespace round15

double Round15(double value) {
    return round15::Round15Inline(value);
}

} // namespace kurvo
