#pragma once
// Formula evaluation: the rewriting of a formula text into a plain expression for one sample,
// the expression evaluator that follows VBScript's numeric rules, and the fast path that parses
// a formula once per drawing run and gives the same Y (or the same failure) for every sample.
//
// The evaluator takes VBScript's numeric levels only: numbers, ^, unary - and +, * /, \, Mod,
// + -, parentheses and the functions Sqr Sin Cos Tan Atn Abs Int Fix Log Exp Round Sgn CDbl
// CInt CLng. Concatenation (&), comparisons and the logical operators are rejected as syntax
// errors, so a formula using them fails at every sample. A sign after ^ takes the power chain
// behind it: 2^-3^2 is 2^(-(3^2)). A name the evaluator does not know fails when reached, with
// error 13 for a call and 500 for a bare name (VBScript's answers under Option Explicit); a
// known function with the wrong number of arguments fails alike when reached, with error 450.
#include "plot/Round15.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kurvo {

namespace expr {
struct Program;
}

// The four rewriting steps: upper case, X replaced by "(" value ")", ")(" to ")*(", digit "(" to
// digit "*(".
std::string TranslateFormula(std::string_view formulaText, double x);

// Sixteen bytes, so that it comes back from a call in two registers.
struct EvalResult {
    bool Ok = false;
    int32_t Error = 0; // the VBScript error number of a failure (5, 6, 11, 13, 28, 450, 10xx)
    double Value = 0;  // Y, already rounded to 15 significant digits
};
// Y passes from evaluation to drawing as this number, rounded exactly as its text in txtCurY
// would read back, so no hidden text box carries it.

namespace expr {
// How the fast path runs a program, chosen once for its shape: one sample, or n samples into
// out[0..n), with x as it comes or already rounded to 15 digits.
using SampleFunction = EvalResult(const Program& program, double x);
using BlockFunction = void(const Program& program, const double* xs, EvalResult* out, size_t n);
struct Sampling {
    SampleFunction* Sample;
    BlockFunction* Block;
    BlockFunction* BlockRounded;
};
} // namespace expr

// The literal path: evaluates one translated expression text.
EvalResult EvaluateExpression(std::string_view expression);

// The literal path of a sample: TranslateFormula then EvaluateExpression.
EvalResult EvaluateFormulaLiteral(std::string_view formulaText, double x);

// Why the formula fails at every sample, in a few words for its user ("Syntax error at position
// 4", "A bracket left open", "Unknown name FOO"), from the parse a drawing run makes; nothing
// when a sample may succeed. Positions count the formula's characters from 1.
std::optional<std::string> FormulaFault(std::string_view formulaText);

// The fast path: the formula text parsed once; Evaluate gives exactly what
// EvaluateFormulaLiteral gives for the same text and any x whose 15-digit text is a finite
// double, which every sample of a drawing run is.
class CompiledFormula {
  public:
    explicit CompiledFormula(std::string_view formulaText);
    ~CompiledFormula();
    CompiledFormula(CompiledFormula&&) noexcept;
    CompiledFormula& operator=(CompiledFormula&&) noexcept;

    EvalResult Evaluate(double x) const { return sampling_.Sample(*program_, x); }
    // Evaluate over n samples at once, into out[0..n): one call for them all. EvaluateRounded
    // takes X already rounded: seenXs[i] is Round15(x), which several formulas over the same
    // samples then work out only once.
    void Evaluate(const double* xs, EvalResult* out, size_t n) const {
        sampling_.Block(*program_, xs, out, n);
    }
    void EvaluateRounded(const double* seenXs, EvalResult* out, size_t n) const {
        sampling_.BlockRounded(*program_, seenXs, out, n);
    }

  private:
    std::unique_ptr<expr::Program> program_;
    // How a sample runs the program, chosen once for its shape; kept here, so that a call costs
    // a single indirect jump.
    expr::Sampling sampling_;
};

} // namespace kurvo
