#pragma once
// The input of the formula targets: a first line with X as a number text, then the formula.
#include "FuzzCheck.h"

#include <charconv>
#include <cmath>

namespace kurvo::fuzz {

struct FormulaInput {
    double X = 0.5;
    std::string_view Formula;
};

inline FormulaInput ReadFormulaInput(std::string_view bytes) {
    FormulaInput input;
    const size_t line = bytes.find('\n');
    if (line == std::string_view::npos) {
        input.Formula = bytes;
        return input;
    }
    double x = 0;
    const auto read = std::from_chars(bytes.data(), bytes.data() + line, x);
    if (read.ec == std::errc() && std::isfinite(x)) input.X = x;
    input.Formula = bytes.substr(line + 1);
    return input;
}

} // namespace kurvo::fuzz
