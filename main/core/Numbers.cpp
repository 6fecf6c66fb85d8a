#include "core/Numbers.h"

#include "core/Text.h"
#include "core/VbError.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <string>

namespace kurvo {
namespace {

int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Reads "&H..." or "&O..." at the start of s; gives nothing when s does not start so.
std::optional<double> RadixNumber(std::string_view s, size_t& used) {
    if (s.size() < 2 || s[0] != '&') return std::nullopt;
    const char kind = static_cast<char>(s[1] | 0x20);
    const int radix = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
    if (radix == 0) return std::nullopt;
    double value = 0;
    size_t i = 2;
    for (; i < s.size() && DigitValue(s[i]) < radix; ++i)
        value = value * radix + DigitValue(s[i]);
    used = i;
    return value;
}

// Appends the digits from s[i] on to normal; gives how many there were, i moved past them.
size_t CopyDigits(std::string_view s, size_t& i, std::string& normal) {
    const size_t first = i;
    for (; i < s.size() && IsDigit(s[i]); ++i)
        normal += s[i];
    return i - first;
}

// Appends the exponent at s[i] ("e", a sign, digits; "d" too where allowExponentD) to normal as
// "e" and its sign and digits, i moved past it; an "e" without digits is no exponent, and
// leaves both as they were.
void CopyExponent(std::string_view s, size_t& i, bool allowExponentD, std::string& normal) {
    if (i >= s.size()) return;
    const char e = static_cast<char>(s[i] | 0x20);
    if (e != 'e' && !(allowExponentD && e == 'd')) return;
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    if (CopyDigits(s, j, exponent) == 0) return;
    normal += exponent;
    i = j;
}

// Reads sign, digits, one separator and an exponent from the start of s. Gives the number of
// characters that form the number (0 when no digit came) and the value.
size_t ScanDecimal(std::string_view s, char separator, bool allowExponentD, double& value) {
    std::string normal;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') normal += '-';
        ++i;
    }
    size_t digits = CopyDigits(s, i, normal);
    if (i < s.size() && s[i] == separator) {
        normal += '.';
        ++i;
        digits += CopyDigits(s, i, normal);
    }
    if (digits == 0) return 0;
    CopyExponent(s, i, allowExponentD, normal);
    const char* first = normal.data();
    if (*first == '-') ++first;
    value = ReadDecimalText(std::string_view(first, normal.data() + normal.size()));
    if (normal[0] == '-') value = -value;
    return i;
}

} // namespace

double LeadingNumber(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    size_t used = 0;
    if (auto radix = RadixNumber(s, used)) return *radix;
    double value = 0;
    return ScanDecimal(s, '.', true, value) > 0 ? value : 0.0;
}

int32_t ToInt32HalfEven(double value, const char* source) {
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseError(kErrOverflow, source);
    return static_cast<int32_t>(r);
}

int16_t ToInt16HalfEven(double value, const char* source) {
    const double r = std::nearbyint(value);
    if (!(r >= -32768.0 && r <= 32767.0)) RaiseError(kErrOverflow, source);
    return static_cast<int16_t>(r);
}

std::optional<double> StrictNumber(std::string_view text, char decimalSeparator) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    size_t used = 0;
    if (auto radix = RadixNumber(text, used)) {
        // Past the largest double it is no number, as a decimal text is not.
        if (used == text.size() && used > 2 && std::isfinite(*radix)) return *radix;
        return std::nullopt;
    }
    double value = 0;
    const size_t n = ScanDecimal(text, decimalSeparator, false, value);
    if (n == 0 || n != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// from_chars reads the point whatever the locale, and a text ending in "." up to the point,
// which is the same value. Past the range of double it gives no value at all, too small or too
// large alike; strtod then gives the subnormal, zero or infinity, with the C locale, since it
// follows the process locale that the toolkit sets from the environment.
double ReadDecimalText(std::string_view text) {
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec !=
        std::errc::result_out_of_range)
        return value;
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(std::string(text).c_str(), nullptr, c);
}

char UserDecimalSeparator() {
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    const char sep = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
    freelocale(loc);
    return sep;
}

} // namespace kurvo
