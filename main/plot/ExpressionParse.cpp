// Lexer and precedence-climbing parser of the expression language.
#include "core/Text.h"
#include "plot/Expression.h"

#include "core/Numbers.h"

#include <array>
#include <cmath>
#include <string>

namespace kurvo::expr {
namespace {

enum class Tok : uint8_t {
    Number,
    Name,
    Var,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Mod,
    End
};

struct Token {
    Tok Kind;
    double Value = 0;
    std::string_view Text = {}; // of a name, upper case as the rewriting left it or as typed
    size_t At = 0;              // where the token begins in the parsed text
};

// Never looks further than the character that ends a token, so what follows an opening
// parenthesis cannot change how the text before it reads: the X value inside its parentheses
// leaves the tokens around it alone.
class Lexer {
  public:
    Lexer(std::string_view text, bool markerIsVar) : s_(text), markerIsVar_(markerIsVar) {}

    // Gives 0 and the tokens, or the error of the first character that forms none.
    int32_t Run(std::vector<Token>& out) {
        while (true) {
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
                ++i_;
            if (i_ == s_.size()) break;
            const char c = s_[i_];
            const size_t at = i_;
            if (IsDigit(c) || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) {
                Token t{Tok::Number, 0, {}, at};
                if (const int32_t e = Number(t.Value)) return Fault(e, at);
                out.push_back(t);
            } else if (IsLetter(c)) {
                const size_t start = i_;
                while (i_ < s_.size() && (IsLetter(s_[i_]) || IsDigit(s_[i_]) || s_[i_] == '_'))
                    ++i_;
                const std::string_view name = s_.substr(start, i_ - start);
                out.push_back(
                    Token{EqualIgnoringCase(name, "MOD") ? Tok::Mod : Tok::Name, 0, name, at});
            } else if (c == kXMarker && markerIsVar_) {
                ++i_;
                out.push_back(Token{Tok::Var, 0, {}, at});
            } else {
                const Tok kind = Punctuation(c);
                if (kind == Tok::End) return Fault(kErrInvalidCharacter, at);
                ++i_;
                out.push_back(Token{kind, 0, {}, at});
            }
        }
        out.push_back(Token{Tok::End, 0, {}, s_.size()});
        return 0;
    }

    size_t ErrorAt() const { return errorAt_; }

  private:
    int32_t Fault(int32_t error, size_t at) {
        errorAt_ = at;
        return error;
    }

    static Tok Punctuation(char c) {
        switch (c) {
        case '(':
            return Tok::LParen;
        case ')':
            return Tok::RParen;
        case ',':
            return Tok::Comma;
        case '+':
            return Tok::Plus;
        case '-':
            return Tok::Minus;
        case '*':
            return Tok::Star;
        case '/':
            return Tok::Slash;
        case '\\':
            return Tok::Backslash;
        case '^':
            return Tok::Caret;
        default:
            return Tok::End;
        }
    }

    bool DigitAt(size_t k) const { return k < s_.size() && IsDigit(s_[k]); }

    int32_t Number(double& value) {
        const size_t start = i_;
        while (DigitAt(i_))
            ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            while (DigitAt(i_))
                ++i_;
        }
        if (i_ < s_.size() && UpperAscii(s_[i_]) == 'E') {
            size_t k = i_ + 1;
            if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
            if (DigitAt(k)) {
                i_ = k;
                while (DigitAt(i_))
                    ++i_;
            }
        }
        // Only a literal past the largest double overflows; one below the smallest subnormal
        // is zero.
        value = ReadDecimalText(s_.substr(start, i_ - start));
        return std::isfinite(value) ? 0 : kErrOverflow;
    }

    std::string_view s_;
    bool markerIsVar_;
    size_t i_ = 0;
    size_t errorAt_ = 0;
};

struct Function {
    std::string_view Name;
    Op Code;
    int MinArgs, MaxArgs;
};
constexpr std::array kFunctions{
    Function{"SQR", Op::Sqr, 1, 1},     Function{"SIN", Op::Sin, 1, 1},
    Function{"COS", Op::Cos, 1, 1},     Function{"TAN", Op::Tan, 1, 1},
    Function{"ATN", Op::Atn, 1, 1},     Function{"ABS", Op::Abs, 1, 1},
    Function{"INT", Op::Int, 1, 1},     Function{"FIX", Op::Fix, 1, 1},
    Function{"LOG", Op::Log, 1, 1},     Function{"EXP", Op::Exp, 1, 1},
    Function{"SGN", Op::Sgn, 1, 1},     Function{"CDBL", Op::CDbl, 1, 1},
    Function{"CINT", Op::CInt, 1, 1},   Function{"CLNG", Op::CLng, 1, 1},
    Function{"ROUND", Op::Round, 1, 2},
};

// Binding strength of the binary operators; a unary sign binds between * / and ^.
constexpr int kUnaryLevel = 5;
int Level(Tok t) {
    switch (t) {
    case Tok::Plus:
    case Tok::Minus:
        return 1;
    case Tok::Mod:
        return 2;
    case Tok::Backslash:
        return 3;
    case Tok::Star:
    case Tok::Slash:
        return 4;
    case Tok::Caret:
        return 6;
    default:
        return 0;
    }
}
Op BinaryOp(Tok t) {
    switch (t) {
    case Tok::Plus:
        return Op::Add;
    case Tok::Minus:
        return Op::Sub;
    case Tok::Mod:
        return Op::Mod;
    case Tok::Backslash:
        return Op::IntDiv;
    case Tok::Star:
        return Op::Mul;
    case Tok::Slash:
        return Op::Div;
    default:
        return Op::Pow;
    }
}

class Parser {
  public:
    Parser(const std::vector<Token>& tokens, Program& out) : t_(tokens), out_(out) {}

    void Run() {
        if (Expression(1) && t_[k_].Kind != Tok::End) Error(kErrExpectedEnd, t_[k_]);
        if (out_.Error) out_.Code.clear();
    }

  private:
    bool Error(int32_t e, const Token& at) {
        if (!out_.Error) out_.Error = e, out_.ErrorAt = at.At;
        return false;
    }

    // Emits the failure of a name that every run reaches, noting where the first such name is.
    void Fail(int16_t error, int32_t args, const Token& name) {
        if (!out_.FailError) out_.FailError = error, out_.FailAt = name.At;
        Emit(Instr{Op::Fail, error, args}, args, 1);
    }

    void Emit(Instr in, int pops, int pushes) {
        out_.Code.push_back(in);
        height_ += pushes - pops;
        if (static_cast<size_t>(height_) > out_.MaxStack) out_.MaxStack = height_;
    }

    // Everything binding at least as strongly as minLevel.
    bool Expression(int minLevel) {
        if (++depth_ > kMaxNesting) return Error(kErrOutOfStack, t_[k_]);
        // A run of signs is read in this frame: the sign of a negative X value then nests no
        // deeper than a positive value or the compiled path's X.
        int signs = 0, negations = 0;
        for (Tok t; (t = t_[k_].Kind) == Tok::Minus || t == Tok::Plus; ++k_) {
            if (++signs > kMaxNesting) return Error(kErrOutOfStack, t_[k_]);
            if (t == Tok::Minus) ++negations;
        }
        if (!Primary()) return false;
        if (signs > 0) {
            // The signs take the ^ chain behind them, which binds more strongly.
            if (!Operators(kUnaryLevel)) return false;
            for (; negations > 0; --negations)
                Emit(Instr{Op::Neg}, 1, 1);
        }
        if (!Operators(minLevel)) return false;
        --depth_;
        return true;
    }

    // The binary operators binding at least as strongly as minLevel, after a left operand.
    bool Operators(int minLevel) {
        for (int level; (level = Level(t_[k_].Kind)) >= minLevel;) {
            const Op op = BinaryOp(t_[k_++].Kind);
            if (!Expression(level + 1)) return false;
            Emit(Instr{op}, 2, 1);
        }
        return true;
    }

    bool Primary() {
        const Token& t = t_[k_++];
        switch (t.Kind) {
        case Tok::Number:
            Emit(Instr{Op::Const, 0, 0, t.Value}, 0, 1);
            return true;
        case Tok::Var:
            Emit(Instr{Op::Var}, 0, 1);
            return true;
        case Tok::LParen:
            if (!Expression(1)) return false;
            if (t_[k_].Kind != Tok::RParen) return Error(kErrExpectedParen, t_[k_]);
            ++k_;
            return true;
        case Tok::Name:
            return Call(t);
        default:
            return Error(kErrSyntax, t);
        }
    }

    bool Call(const Token& name) {
        const Function* f = nullptr;
        for (const Function& candidate : kFunctions)
            if (EqualIgnoringCase(candidate.Name, name.Text)) f = &candidate;
        int args = 0;
        if (t_[k_].Kind == Tok::LParen) {
            ++k_;
            if (t_[k_].Kind == Tok::RParen) {
                ++k_;
            } else {
                while (true) {
                    if (!Expression(1)) return false;
                    ++args;
                    if (t_[k_].Kind != Tok::Comma) break;
                    ++k_;
                }
                if (t_[k_].Kind != Tok::RParen) return Error(kErrExpectedParen, t_[k_]);
                ++k_;
            }
        } else if (!f) {
            Fail(kErrUndefined, 0, name);
            return true;
        }
        // A call of an unknown name or with a wrong number of arguments is VBScript's run-time
        // error, raised when the evaluation reaches it, after its arguments.
        if (!f || args < f->MinArgs || args > f->MaxArgs) {
            Fail(static_cast<int16_t>(f ? kErrWrongArguments : kErrTypeMismatch), args, name);
            return true;
        }
        Emit(Instr{args == 2 ? Op::RoundN : f->Code}, args, 1);
        return true;
    }

    const std::vector<Token>& t_;
    Program& out_;
    size_t k_ = 0;
    int height_ = 0;
    int depth_ = 0;
};

} // namespace

Program Parse(std::string_view text, bool markerIsVar) {
    Program program;
    std::vector<Token> tokens;
    Lexer lexer(text, markerIsVar);
    if (const int32_t e = lexer.Run(tokens)) {
        program.Error = e;
        program.ErrorAt = lexer.ErrorAt();
        return program;
    }
    Parser(tokens, program).Run();
    return program;
}

} // namespace kurvo::expr
