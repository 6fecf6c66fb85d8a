#pragma once
// Number readings shared by the settings, the dialogs and the network code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kurvo {

// The number a free text begins with: blanks, tabs and line feeds are dropped wherever they
// stand, then a decimal number (point as separator, exponent E or D), "&H" hex or "&O" octal
// is read as far as it goes. A text that does not begin with a number gives 0.
double LeadingNumber(std::string_view text);

// Whole-number conversions round half to even; a result outside the target range throws
// VbError 6 "Overflow" with the given source.
int32_t ToInt32HalfEven(double value, const char* source = "");
int16_t ToInt16HalfEven(double value, const char* source = "");

// A strict number: the whole text, blanks around it aside, must be a decimal number written
// with the given decimal separator; anything else gives nothing.
std::optional<double> StrictNumber(std::string_view text, char decimalSeparator);

// A decimal number text with a point, read whatever the locale: infinity past the largest
// double, and a subnormal or zero below the smallest normal one, as the text's value rounds.
double ReadDecimalText(std::string_view text);

// The decimal separator of the user's number format (LC_NUMERIC of the environment).
char UserDecimalSeparator();

} // namespace kurvo
