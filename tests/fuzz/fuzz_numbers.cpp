// The number readers on any text: LeadingNumber never fails, and a text the strict reader
// takes reads the same in LeadingNumber and comes back from its shortest form.
#include "FuzzCheck.h"
#include "core/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kurvo::fuzz::Bytes(data, size);
    const double leading = kurvo::LeadingNumber(text);
    if (std::isnan(leading)) kurvo::fuzz::Fail("LeadingNumber gave NaN");
    for (const char separator : {'.', ','}) {
        const auto strict = kurvo::StrictNumber(text, separator);
        if (!strict) continue;
        if (!std::isfinite(*strict)) kurvo::fuzz::Fail("a strict number that is not finite");
        if (separator == '.' && leading != *strict)
            kurvo::fuzz::Fail("LeadingNumber and StrictNumber disagree");
        std::array<char, 64> shortest{};
        const auto end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), *strict);
        std::string again(shortest.data(), end.ptr);
        for (char& c : again)
            if (c == '.') c = separator;
        if (kurvo::StrictNumber(again, separator) != strict)
            kurvo::fuzz::Fail("the shortest form " + again + " reads differently");
    }
    return 0;
}
