// The rewriting of formula texts, the literal evaluation path and the building of compiled
// formulas.
#include "plot/Formula.h"

#include "core/Text.h"
#include "plot/Expression.h"

#include <charconv>
#include <vector>

namespace kurvo {
namespace {

// The four rewriting steps in one pass. Steps 3 and 4 both put "*" between a character and the
// "(" after it, the one for ")" and the other for a digit; neither insertion makes a new pair
// for the other, so doing them in one pass over the text of step 2 gives the same text.
std::string Rewrite(std::string_view formulaText, std::string_view valueText, bool valueIsMarker) {
    std::string out;
    out.reserve(formulaText.size() + 8 * valueText.size());
    const auto open = [&out] {
        if (!out.empty() && (out.back() == ')' || IsDigit(out.back()))) out += '*';
        out += '(';
    };
    for (char c : formulaText) {
        c = UpperAscii(c);
        if (c == 'X') {
            open();
            out += valueText;
            out += ')';
        } else if (c == '(') {
            open();
        } else {
            // A marker the user typed must not read as X; any invalid character fails alike.
            out += (c == expr::kXMarker && valueIsMarker) ? '\x02' : c;
        }
    }
    return out;
}

EvalResult Failure(int32_t error) {
    return EvalResult{false, error, 0};
}

} // namespace

std::string TranslateFormula(std::string_view formulaText, double x) {
    return Rewrite(formulaText, FormatNumber15(x), false);
}

EvalResult EvaluateExpression(std::string_view expression) {
    const expr::Program program = expr::Parse(expression, false);
    if (program.Error) return Failure(program.Error);
    std::vector<double> stack(program.MaxStack);
    const expr::Outcome outcome = expr::Run(program, 0, stack.data());
    if (outcome.Error) return Failure(outcome.Error);
    // Y goes through its text form, as txtCurY holds it; the text of a value next to the
    // largest double is past it and overflows when read back.
    const std::string text = FormatNumber15(outcome.Value);
    double y = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), y).ec != std::errc())
        return Failure(kErrOverflow);
    return EvalResult{true, 0, y};
}

EvalResult EvaluateFormulaLiteral(std::string_view formulaText, double x) {
    return EvaluateExpression(TranslateFormula(formulaText, x));
}

CompiledFormula::CompiledFormula(std::string_view formulaText)
    : program_(std::make_unique<expr::Program>(
          expr::Parse(Rewrite(formulaText, std::string(1, expr::kXMarker), true), true))) {
    if (!program_->Error) expr::Optimize(*program_);
    sampling_ = expr::ChooseSampling(*program_);
}

CompiledFormula::~CompiledFormula() = default;
CompiledFormula::CompiledFormula(CompiledFormula&&) noexcept = default;
CompiledFormula& CompiledFormula::operator=(CompiledFormula&&) noexcept = default;

} // namespace kurvo
