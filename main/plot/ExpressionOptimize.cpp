// The folding of constant parts and the constant- and X-operand forms of the operators, applied
// once per formula by the fast path.
#include "plot/Expression.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kurvo::expr {
namespace {

int Arity(const Instr& in) {
    switch (in.Code) {
    case Op::Const:
    case Op::Var:
        return 0;
    case Op::Fail:
        return in.Arity;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow:
    case Op::IntDiv:
    case Op::Mod:
    case Op::RoundN:
        return 2;
    default:
        return 1;
    }
}

// The forms of a binary operator with a constant or X as one operand; Nop when there is none.
struct OperandForms {
    Op RightConst, LeftConst, RightVar, LeftVar;
};
OperandForms FormsOf(Op op) {
    switch (op) {
    case Op::Add:
        return {Op::AddC, Op::AddC, Op::AddX, Op::AddX};
    case Op::Sub:
        return {Op::SubC, Op::RSubC, Op::SubX, Op::RSubX};
    case Op::Mul:
        return {Op::MulC, Op::MulC, Op::MulX, Op::MulX};
    case Op::Div:
        return {Op::DivC, Op::RDivC, Op::DivX, Op::RDivX};
    case Op::Pow:
        return {Op::PowC, Op::RPowC, Op::PowX, Op::RPowX};
    default:
        return {Op::Nop, Op::Nop, Op::Nop, Op::Nop};
    }
}

bool AllConstant(const std::vector<Instr>& code, size_t from) {
    for (size_t i = from; i < code.size(); ++i)
        if (code[i].Code != Op::Const) return false;
    return true;
}

// A division by a power of two is the multiplication by its inverse, exactly: both are the one
// rounding of the same product, whatever the result, as long as the inverse is a double.
bool ExactInverse(double c, double& inverse) {
    int exponent = 0;
    if (std::fabs(std::frexp(c, &exponent)) != 0.5) return false;
    inverse = 1 / c;
    return std::isfinite(inverse);
}

// The instructions that take or leave nothing on the stack under the top: those that work on
// one operand (a failure pops what it was given, however many).
bool OnTopAlone(Op op) {
    return op != Op::Fail && Arity(Instr{op}) == 1;
}

} // namespace

bool IsChain(const Program& program) {
    const std::vector<Instr>& code = program.Code;
    if (program.Error || code.empty() || code.size() > kMaxChain + 1) return false;
    if (code[0].Code != Op::Var) return false;
    return std::all_of(code.begin() + 1, code.end(),
                       [](const Instr& in) { return OnTopAlone(in.Code); });
}

void Optimize(Program& program) {
    std::vector<Instr> out;
    std::vector<size_t> starts; // where the code of each value on the stack begins in out
    for (const Instr& in : program.Code) {
        const int arity = Arity(in);
        const size_t start = arity > 0 ? starts[starts.size() - arity] : out.size();
        const size_t last = arity > 0 ? starts.back() : out.size();
        starts.resize(starts.size() - arity);
        starts.push_back(start);

        // Only a part that succeeds is folded, so a failure stays where it happens.
        if (arity > 0 && in.Code != Op::Fail && AllConstant(out, start)) {
            Program part;
            part.Code.assign(out.begin() + static_cast<ptrdiff_t>(start), out.end());
            part.Code.push_back(in);
            std::array<double, 3> stack{};
            if (const Outcome folded = Run(part, 0, stack.data()); folded.Error == 0) {
                out.resize(start);
                out.push_back(Instr{Op::Const, 0, 0, folded.Value});
                continue;
            }
        }
        const OperandForms forms = FormsOf(in.Code);
        const auto single = [&](size_t from, size_t to, Op code) {
            return to == from + 1 && out[from].Code == code;
        };
        if (forms.RightConst != Op::Nop && single(last, out.size(), Op::Const)) {
            const double c = out.back().Value;
            if (in.Code == Op::Pow && c == 2)
                out.back() = Instr{Op::Square};
            else if (double inverse = 0; in.Code == Op::Div && ExactInverse(c, inverse))
                out.back() = Instr{Op::MulC, 0, 0, inverse};
            else
                out.back() = Instr{forms.RightConst, 0, 0, c};
        } else if (forms.LeftConst != Op::Nop && single(start, last, Op::Const)) {
            const double c = out[start].Value;
            out[start].Code = Op::Nop;
            out.push_back(Instr{forms.LeftConst, 0, 0, c});
        } else if (forms.RightVar != Op::Nop && single(last, out.size(), Op::Var)) {
            out.back() = Instr{forms.RightVar};
        } else if (forms.LeftVar != Op::Nop && single(start, last, Op::Var)) {
            out[start].Code = Op::Nop;
            out.push_back(Instr{forms.LeftVar});
        } else {
            out.push_back(in);
        }
    }
    std::erase_if(out, [](const Instr& in) { return in.Code == Op::Nop; });
    program.Code = std::move(out);
}

} // namespace kurvo::expr
