// The stack machine under both evaluation paths, and the per-sample evaluation of compiled
// formulas built on it.
#include "plot/Expression.h"
#include "plot/Round15Scaled.h"

#include "core/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace kurvo::expr {
namespace {

// A result past the largest double fails with an overflow. Unchecked, for the last step of a
// sample: the rounding of Y fails such a value with the same overflow.
template <bool Checked = true> inline int32_t Done(double r, double& out) {
    out = r;
    return !Checked || std::isfinite(r) ? 0 : kErrOverflow;
}

// Adding and taking away 2^52 rounds to a whole number half to even in the default rounding
// mode, without the library call that nearbyint is on baseline x86-64.
inline double RoundHalfEven(double v) {
    const double a = std::fabs(v);
    if (!(a < 0x1p52)) return v;
    return std::copysign((a + 0x1p52) - 0x1p52, v);
}

inline int32_t Whole(double a, double lo, double hi, double& out) {
    const double r = RoundHalfEven(a);
    if (!(r >= lo && r <= hi)) return kErrOverflow;
    out = r;
    return 0;
}

inline int32_t ToLong(double v, int32_t& out) {
    double r = 0;
    if (const int32_t e = Whole(v, -2147483648.0, 2147483647.0, r)) return e;
    out = static_cast<int32_t>(r);
    return 0;
}

template <bool Checked = true> inline int32_t Divide(double a, double b, double& out) {
    if (b == 0) return a == 0 ? kErrOverflow : kErrDivisionByZero;
    return Done<Checked>(a / b, out);
}

template <bool Checked = true> inline int32_t Power(double a, double b, double& out) {
    if (a < 0 && RoundHalfEven(b) != b) return kErrInvalidCall;
    // A square is the one power worth exact rounding and a multiplication.
    return Done<Checked>(b == 2 ? a * a : std::pow(a, b), out);
}

int32_t WholeDivision(Op op, double a, double b, double& out) {
    int32_t ia = 0, ib = 0;
    if (const int32_t e = ToLong(a, ia)) return e;
    if (const int32_t e = ToLong(b, ib)) return e;
    if (ib == 0) return kErrDivisionByZero;
    if (op == Op::IntDiv) {
        if (ia == std::numeric_limits<int32_t>::min() && ib == -1) return kErrOverflow;
        out = ia / ib; // NOLINT(bugprone-integer-division): the operator divides whole numbers
    } else {
        out = ib == -1 ? 0 : ia % ib;
    }
    return 0;
}

// Past 22 digits no power of ten is a double. The exact digits of a, shifted by n places and
// read back, give the correctly rounded product that a * 10^n gives below; the whole number
// shifted back by text gives the correctly rounded quotient, as the division does below.
[[gnu::noinline]] double RoundManyDigits(double a, int32_t n) {
    if (a == 0 || !std::isfinite(a)) return a;
    // Every double's exact decimal expansion has at most 767 significant digits.
    std::array<char, 800> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), a,
                                       std::chars_format::scientific, 766);
    const std::string_view text(digits.data(), written.ptr);
    const size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                    exponent);
    // 10^16 and more is past 2^52, so a whole number already: a itself. Below 0.1 nothing
    // is left to round up to 1.
    const int64_t scaledExponent = int64_t{exponent} + n;
    if (scaledExponent >= 16) return a;
    if (scaledExponent < -1) return std::copysign(0.0, a);
    const double scaled =
        ReadDecimalText(std::string(text.substr(0, e + 1)) + std::to_string(scaledExponent));
    if (!(std::fabs(scaled) < 0x1p52)) return a;
    const double whole = RoundHalfEven(scaled);
    if (whole == 0) return whole;
    return ReadDecimalText(std::to_string(static_cast<int64_t>(whole)) + "e-" + std::to_string(n));
}

int32_t RoundDigits(double a, double digits, double& out) {
    int32_t n = 0;
    if (const int32_t e = ToLong(digits, n)) return e;
    if (n < 0) return kErrInvalidCall;
    if (n >= static_cast<int32_t>(kPow10.size())) {
        out = RoundManyDigits(a, n);
        return 0;
    }
    const double scaled = a * kPow10[n];
    out = std::fabs(scaled) < 0x1p52 ? RoundHalfEven(scaled) / kPow10[n] : a;
    return 0;
}

// An instruction that works on the top of the stack alone, with a constant or X at most.
template <bool Checked = true>
[[gnu::always_inline]] inline int32_t OnTop(const Instr& in, double& top, double x) {
    switch (in.Code) {
    case Op::Nop:
        return 0;
    case Op::Neg:
        top = -top;
        return 0;
    case Op::AddC:
        return Done<Checked>(top + in.Value, top);
    case Op::SubC:
        return Done<Checked>(top - in.Value, top);
    case Op::RSubC:
        return Done<Checked>(in.Value - top, top);
    case Op::MulC:
        return Done<Checked>(top * in.Value, top);
    case Op::DivC:
        return Divide<Checked>(top, in.Value, top);
    case Op::RDivC:
        return Divide<Checked>(in.Value, top, top);
    case Op::PowC:
        return Power<Checked>(top, in.Value, top);
    case Op::RPowC:
        return Power<Checked>(in.Value, top, top);
    case Op::Square:
        return Done<Checked>(top * top, top);
    case Op::AddX:
        return Done<Checked>(top + x, top);
    case Op::SubX:
        return Done<Checked>(top - x, top);
    case Op::RSubX:
        return Done<Checked>(x - top, top);
    case Op::MulX:
        return Done<Checked>(top * x, top);
    case Op::DivX:
        return Divide<Checked>(top, x, top);
    case Op::RDivX:
        return Divide<Checked>(x, top, top);
    case Op::PowX:
        return Power<Checked>(top, x, top);
    case Op::RPowX:
        return Power<Checked>(x, top, top);
    case Op::Sqr:
        if (top < 0) return kErrInvalidCall;
        top = std::sqrt(top);
        return 0;
    case Op::Sin:
        top = std::sin(top);
        return 0;
    case Op::Cos:
        top = std::cos(top);
        return 0;
    case Op::Tan:
        top = std::tan(top);
        return 0;
    case Op::Atn:
        top = std::atan(top);
        return 0;
    case Op::Abs:
        top = std::fabs(top);
        return 0;
    case Op::Int:
        top = std::floor(top);
        return 0;
    case Op::Fix:
        top = std::trunc(top);
        return 0;
    case Op::Log:
        if (!(top > 0)) return kErrInvalidCall;
        top = std::log(top);
        return 0;
    case Op::Exp:
        return Done<Checked>(std::exp(top), top);
    case Op::Sgn:
        top = (top > 0) - (top < 0);
        return 0;
    case Op::CDbl:
        return 0;
    case Op::CInt:
        return Whole(top, -32768.0, 32767.0, top);
    case Op::CLng:
        return Whole(top, -2147483648.0, 2147483647.0, top);
    case Op::Round:
        top = RoundHalfEven(top);
        return 0;
    default: // the instructions that take the stack, which Step keeps
        return 0;
    }
}

// One instruction. The top of the stack is held in top and the values under it in
// stack[..sp), so that a chain of operations on one value never goes through memory.
[[gnu::always_inline]] inline int32_t Step(const Instr& in, double& top, double*& sp, double x) {
    switch (in.Code) {
    case Op::Const:
        *sp++ = top;
        top = in.Value;
        return 0;
    case Op::Var:
        *sp++ = top;
        top = x;
        return 0;
    case Op::Fail:
        return in.Error;
    case Op::Add:
        return Done(*--sp + top, top);
    case Op::Sub:
        return Done(*--sp - top, top);
    case Op::Mul:
        return Done(*--sp * top, top);
    case Op::Div:
        --sp;
        return Divide(*sp, top, top);
    case Op::Pow:
        --sp;
        return Power(*sp, top, top);
    case Op::IntDiv:
    case Op::Mod:
        --sp;
        return WholeDivision(in.Code, *sp, top, top);
    case Op::RoundN:
        --sp;
        return RoundDigits(*sp, top, top);
    default:
        return OnTop(in, top, x);
    }
}

[[gnu::always_inline]] inline Outcome Execute(const Program& program, double x, double* stack) {
    const Instr* in = program.Code.data();
    const Instr* const end = in + program.Code.size();
    double top = 0;
    double* sp = stack;
    // Nearly every program starts with X or a number; taking it straight into top saves the
    // dispatch and the store of the empty top.
    if (in->Code == Op::Var) {
        top = x;
        ++in;
    } else if (in->Code == Op::Const) {
        top = in->Value;
        ++in;
    }
    for (; in != end; ++in)
        if (const int32_t e = Step(*in, top, sp, x)) return {0, e};
    return {top, 0};
}

// The steps of a chain from in on, each with a dispatch of its own: every one of them takes
// the same branch at every sample, which the processor soon knows. The last leaves the check
// for an overflow to the rounding of Y.
template <size_t Steps>
[[gnu::always_inline]] inline int32_t RunSteps(const Instr* in, double& top, double x) {
    if constexpr (Steps == 0) {
        return 0;
    } else if constexpr (Steps == 1) {
        return OnTop<false>(*in, top, x);
    } else {
        if (const int32_t e = OnTop(*in, top, x)) return e;
        return RunSteps<Steps - 1>(in + 1, top, x);
    }
}

// A chain of X and Steps instructions.
template <size_t Steps>
[[gnu::always_inline]] inline Outcome RunChain(const Program& program, double x) {
    double top = x;
    if (const int32_t e = RunSteps<Steps>(program.Code.data() + 1, top, x)) return {0, e};
    return {top, 0};
}

[[gnu::noinline]] Outcome ExecuteOnHeap(const Program& program, double x) {
    std::vector<double> stack(program.MaxStack);
    return Execute(program, x, stack.data());
}

} // namespace

Outcome Run(const Program& program, double x, double* stack) {
    return Execute(program, x, stack);
}

} // namespace kurvo::expr

namespace kurvo {
namespace {

using expr::SampleFunction;

// One sample: X as its text reads (unless it comes so already), the program, then Y as its
// text reads back.
template <bool XRounded, class Machine>
[[gnu::always_inline]] inline EvalResult Sample(const expr::Program& program, double x,
                                                Machine run) {
    const expr::Outcome outcome = run(program, XRounded ? x : round15::Round15Inline(x));
    if (outcome.Error) return EvalResult{false, outcome.Error, 0};
    return round15::RoundedYInline(outcome.Value);
}

EvalResult FailedParse(const expr::Program& program, double) {
    return EvalResult{false, program.Error, 0};
}

template <bool XRounded, size_t Steps>
[[gnu::always_inline]] inline EvalResult ChainSample(const expr::Program& program, double x) {
    return Sample<XRounded>(program, x, expr::RunChain<Steps>);
}

template <bool XRounded>
[[gnu::always_inline]] inline EvalResult StackSample(const expr::Program& program, double x) {
    return Sample<XRounded>(program, x, [](const expr::Program& p, double seenX) {
        constexpr size_t kSmallStack = 32;
        double stack[kSmallStack];
        return p.MaxStack <= kSmallStack ? expr::Execute(p, seenX, stack)
                                         : expr::ExecuteOnHeap(p, seenX);
    });
}

// A way of one sample over n samples, inlined into the loop, so that a block pays one call.
template <SampleFunction* One>
void Each(const expr::Program& program, const double* xs, EvalResult* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = One(program, xs[i]);
}

struct Ways {
    SampleFunction* One;
    expr::BlockFunction* Block;
};

// The ways for a program's shape: the failure of a parse error, the chain of its length, or the
// stack machine.
template <bool XRounded, size_t... Steps>
Ways Choose(const expr::Program& program, std::index_sequence<Steps...>) {
    static constexpr std::array<Ways, sizeof...(Steps)> kChains{
        Ways{ChainSample<XRounded, Steps>, Each<ChainSample<XRounded, Steps>>}...};
    if (program.Error) return {FailedParse, Each<FailedParse>};
    if (expr::IsChain(program)) return kChains[program.Code.size() - 1];
    return {StackSample<XRounded>, Each<StackSample<XRounded>>};
}

} // namespace

expr::Sampling expr::ChooseSampling(const Program& program) {
    constexpr auto kLengths = std::make_index_sequence<kMaxChain + 1>();
    const Ways asGiven = Choose<false>(program, kLengths),
               rounded = Choose<true>(program, kLengths);
    return {asGiven.One, asGiven.Block, rounded.Block};
}

} // namespace kurvo
