// The formula parsed once against the formula translated and parsed for every sample: for
// every X whose 15-digit text is a finite double they agree bit for bit, or fail alike, sample
// by sample and over all the samples at once.
#include "FormulaInput.h"
#include "plot/Formula.h"

#include <array>
#include <bit>

namespace {

bool Same(const kurvo::EvalResult& a, const kurvo::EvalResult& b) {
    return a.Ok == b.Ok && a.Error == b.Error &&
           std::bit_cast<uint64_t>(a.Value) == std::bit_cast<uint64_t>(b.Value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = kurvo::fuzz::ReadFormulaInput(kurvo::fuzz::Bytes(data, size));
    const kurvo::CompiledFormula compiled(input.Formula);
    const std::array<double, 7> xs{input.X, -input.X, 0.0, 1.0, -0.005, 1e-7, 123456789.5};
    std::array<kurvo::EvalResult, xs.size()> many;
    compiled.Evaluate(xs.data(), many.data(), xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        if (!std::isfinite(kurvo::Round15(x))) continue;
        const kurvo::EvalResult once = compiled.Evaluate(x);
        if (!Same(once, many[i]))
            kurvo::fuzz::Fail("at X " + kurvo::FormatNumber15(x) +
                              " the samples at once differ from the one alone");
        const kurvo::EvalResult literal = kurvo::EvaluateFormulaLiteral(input.Formula, x);
        if (!Same(once, literal))
            kurvo::fuzz::Fail("at X " + kurvo::FormatNumber15(x) + " the compiled formula gives " +
                              std::to_string(once.Error) + "/" + kurvo::FormatNumber15(once.Value) +
                              ", the literal path " + std::to_string(literal.Error) + "/" +
                              kurvo::FormatNumber15(literal.Value));
    }
    return 0;
}
