#pragma once
// The 15 significant digits that every sample goes through twice: X as the expression sees it,
// and Y as the value's 15-digit text (FormatNumber15) reads back as a number.
#include <string>

namespace kurvo {

// The text form of a value with at most 15 significant digits ("-9.995",
// "1.63468197311722E-13"), the "%.15G" form with a point whatever the locale and "0" for a
// negative zero: what the expression sees for X, and the text Y is rounded through.
std::string FormatNumber15(double value);
// The value rounded to 15 significant digits: the double that "%.15g" text reads back as, bit
// for bit, mostly without going through text. That is FormatNumber15's text too, except that a
// negative zero keeps its sign here.
double Round15(double value);

} // namespace kurvo
