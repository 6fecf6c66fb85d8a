#pragma once
// The expression language under the formulas, parsed into a postfix program that a small
// stack machine runs. The literal path parses every translated text; the fast path parses the
// text once with a marker in place of each X value and folds what does not depend on X.
#include "core/VbError.h"
#include "plot/Formula.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kurvo::expr {

// The powers of ten that a double holds exactly.
inline constexpr std::array<double, 23> kPow10{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Stands for the X value in the text the fast path parses; never valid in a literal text.
inline constexpr char kXMarker = '\x01';

enum class Op : uint8_t {
    Const,
    Var,
    Fail, // a name nobody knows: pops Arity arguments, fails with Error
    Nop,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    IntDiv,
    Mod,
    // A constant right operand in Value; the R forms take a constant left operand.
    AddC,
    SubC,
    RSubC,
    MulC,
    DivC,
    RDivC,
    PowC,
    RPowC,
    Square, // PowC with 2
    // X as the right operand; the R forms take X as the left one.
    AddX,
    SubX,
    RSubX,
    MulX,
    DivX,
    RDivX,
    PowX,
    RPowX,
    Sqr,
    Sin,
    Cos,
    Tan,
    Atn,
    Abs,
    Int,
    Fix,
    Log,
    Exp,
    Sgn,
    CDbl,
    CInt,
    CLng,
    Round,
    RoundN,
};

struct Instr {
    Op Code;
    int16_t Error = 0; // for Fail
    int32_t Arity = 0; // for Fail
    double Value = 0;  // for Const and the constant-operand forms
};
static_assert(sizeof(Instr) == 16);

struct Program {
    std::vector<Instr> Code;
    int32_t Error = 0; // a failure found while parsing: every run fails with it
    size_t MaxStack = 0;
    // Where in the parsed text: the parse failure, and the first name that fails whenever it is
    // reached (FailError: 13, 450 or 500), which every run reaches, since nothing is skipped.
    size_t ErrorAt = 0;
    int32_t FailError = 0;
    size_t FailAt = 0;
};

// Deeper nesting than this fails with kErrOutOfStack instead of exhausting the real stack.
inline constexpr int kMaxNesting = 1000;

// Parses text as one complete expression. With markerIsVar, kXMarker reads as the variable.
Program Parse(std::string_view text, bool markerIsVar);

// Folds constant parts and gives constant and X operands to their operators; the result runs
// exactly as the input does, failures and their order included.
void Optimize(Program& program);

// A program that takes X and then works on that one value alone, in at most this many steps:
// it needs no stack, and the fast path runs it without a loop.
inline constexpr size_t kMaxChain = 6;
bool IsChain(const Program& program);

// For a parsed (and, without a parse error, optimized) program.
Sampling ChooseSampling(const Program& program);

struct Outcome {
    double Value;
    int32_t Error; // 0 on success
};

// Runs a program without a parse error; stack holds at least program.MaxStack values.
Outcome Run(const Program& program, double x, double* stack);

} // namespace kurvo::expr
