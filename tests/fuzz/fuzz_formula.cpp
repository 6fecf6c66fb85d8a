// The rewriting and the evaluator on any formula text: no crash, and every result is one that
// txtCurY could show, or a failure with one of VBScript's numbers. A formula the hints call
// faulty fails at the sample too.
#include "FormulaInput.h"
#include "plot/Formula.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr std::array kKnownErrors{5, 6, 11, 13, 28, 450, 500, 1002, 1006, 1025, 1032};

void CheckResult(const kurvo::EvalResult& r, std::string_view what) {
    if (!r.Ok) {
        if (std::find(kKnownErrors.begin(), kKnownErrors.end(), r.Error) == kKnownErrors.end())
            kurvo::fuzz::Fail(std::string(what) + ": unknown error " + std::to_string(r.Error));
        return;
    }
    if (r.Error != 0 || !std::isfinite(r.Value))
        kurvo::fuzz::Fail(std::string(what) + ": success without a finite value");
    if (std::bit_cast<uint64_t>(r.Value) != std::bit_cast<uint64_t>(kurvo::Round15(r.Value)) ||
        std::signbit(r.Value) != (r.Value < 0))
        kurvo::fuzz::Fail(std::string(what) + ": Y is not its own 15-digit text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = kurvo::fuzz::ReadFormulaInput(kurvo::fuzz::Bytes(data, size));
    CheckResult(kurvo::EvaluateExpression(input.Formula), "expression");
    const std::string translated = kurvo::TranslateFormula(input.Formula, input.X);
    const kurvo::EvalResult sample = kurvo::EvaluateExpression(translated);
    CheckResult(sample, "translated formula");
    if (const auto fault = kurvo::FormulaFault(input.Formula); fault && sample.Ok)
        kurvo::fuzz::Fail("\"" + *fault + "\", yet the sample draws");
    return 0;
}
