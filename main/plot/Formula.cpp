// The rewriting of formula texts, the literal evaluation path and the building of compiled
// formulas.
#include "plot/Formula.h"

#include "core/Text.h"
#include "plot/Expression.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace kurvo {
namespace {

// The four rewriting steps in one pass. Steps 3 and 4 both put "*" between a character and the
// "(" after it, the one for ")" and the other for a digit; neither insertion makes a new pair
// for the other, so doing them in one pass over the text of step 2 gives the same text.
// With sourceAt, also gives for each character written the index of the formula's character it
// came from.
std::string Rewrite(std::string_view formulaText, std::string_view valueText, bool valueIsMarker,
                    std::vector<size_t>* sourceAt = nullptr) {
    std::string out;
    out.reserve(formulaText.size() + 8 * valueText.size());
    const auto open = [&out] {
        if (!out.empty() && (out.back() == ')' || IsDigit(out.back()))) out += '*';
        out += '(';
    };
    for (size_t i = 0; i < formulaText.size(); ++i) {
        char c = UpperAscii(formulaText[i]);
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
        if (sourceAt) sourceAt->resize(out.size(), i);
    }
    return out;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// What is wrong, and where. Every character before a fault is ASCII, since any other ends the
// reading there: the byte's number is the character's.
std::string Place(std::string_view what, size_t at, std::string_view formulaText) {
    if (at >= formulaText.size()) return std::string(what) + " at the end";
    return std::string(what) + " at position " + std::to_string(at + 1);
}

// The whole character that begins at byte at; a control character by its name.
std::string CharacterAt(std::string_view formulaText, size_t at) {
    if (static_cast<unsigned char>(formulaText[at]) < 0x20 || formulaText[at] == '\x7F')
        return "A control character";
    size_t end = at + 1;
    while (end < formulaText.size() && IsContinuationByte(formulaText[end]))
        ++end;
    return "\"" + std::string(formulaText.substr(at, end - at)) + "\"";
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

std::optional<std::string> FormulaFault(std::string_view formulaText) {
    std::vector<size_t> sourceAt;
    const std::string text = Rewrite(formulaText, std::string(1, expr::kXMarker), true, &sourceAt);
    const expr::Program program = expr::Parse(text, true);
    const auto source = [&](size_t at) {
        return at < sourceAt.size() ? sourceAt[at] : formulaText.size();
    };
    if (program.Error) {
        const size_t at = source(program.ErrorAt);
        // A text that ends while a bracket is open ("2*(X+") lacks more than the operand the
        // parse stopped at: the bracket is what the user left out.
        const auto open =
            std::count(text.begin(), text.end(), '(') - std::count(text.begin(), text.end(), ')');
        if (at >= formulaText.size() && open > 0) return "A bracket left open";
        switch (program.Error) {
        case kErrExpectedParen:
            return Place("\")\" expected", at, formulaText);
        case kErrInvalidCharacter:
            return Place(CharacterAt(formulaText, at) + " not allowed", at, formulaText);
        case kErrOverflow:
            return Place("Number too large", at, formulaText);
        case kErrOutOfStack:
            return "Nested too deeply";
        default:
            return Place("Syntax error", at, formulaText);
        }
    }
    if (!program.FailError) return std::nullopt;
    // A name reads as the user typed it: letters, digits and "_" stay one to one.
    const size_t start = source(program.FailAt);
    size_t end = start;
    while (end < formulaText.size() && UpperAscii(formulaText[end]) != 'X' &&
           (IsLetter(formulaText[end]) || IsDigit(formulaText[end]) || formulaText[end] == '_'))
        ++end;
    const std::string name(formulaText.substr(start, end - start));
    switch (program.FailError) {
    case kErrWrongArguments:
        return "Wrong number of arguments for " + name;
    case kErrTypeMismatch:
        return "Unknown function " + name;
    default:
        return "Unknown name " + name;
    }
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
