// The compiled path against the literal one: the same Y bits or the same failure at every
// sample of the default field, for hand-picked formulas and for generated ones.
#include "plot/DrawRun.h"
#include "plot/Formula.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

namespace kurvo {
namespace {

const std::vector<double>& Samples() {
    static const std::vector<double> xs = SampleXs(-10, 10);
    return xs;
}

std::string Describe(const EvalResult& r) {
    return r.Ok ? FormatNumber15(r.Value) : "error " + std::to_string(r.Error);
}

bool Same(const EvalResult& a, const EvalResult& b) {
    return a.Ok == b.Ok && a.Error == b.Error &&
           std::bit_cast<uint64_t>(a.Value) == std::bit_cast<uint64_t>(b.Value);
}

// Gives an empty text when both paths agree at every sample, else what differed first. The
// compiled path is taken sample by sample and over all samples at once, with X as it comes and
// with X already rounded.
std::string Disagreement(const std::string& formula) {
    const CompiledFormula compiled(formula);
    const std::vector<double>& xs = Samples();
    std::vector<double> seenXs;
    for (double x : xs)
        seenXs.push_back(Round15(x));
    std::vector<EvalResult> many(xs.size()), manyRounded(xs.size());
    compiled.Evaluate(xs.data(), many.data(), xs.size());
    compiled.EvaluateRounded(seenXs.data(), manyRounded.data(), xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        const EvalResult want = EvaluateFormulaLiteral(formula, xs[i]);
        const std::pair<const char*, EvalResult> ways[] = {
            {"compiled", compiled.Evaluate(xs[i])},
            {"all at once", many[i]},
            {"all at once, X rounded", manyRounded[i]}};
        for (const auto& [way, got] : ways)
            if (!Same(want, got))
                return formula + " at X=" + FormatNumber15(xs[i]) + ": literal " + Describe(want) +
                       ", " + way + " " + Describe(got);
    }
    return {};
}

TEST(CompiledFormula, AgreesWithTheLiteralPathOnHandPickedFormulas) {
    const char* formulas[] = {
        "X",
        "1/X",
        "SQR(X)",
        "EXP(X)",
        "FIX(X)",
        "X2",
        "2X^2",
        "x^x",
        "(-X)^0.5",
        "X\\2",
        "X MOD 3",
        "7 Mod X",
        "ROUND(X, 2)",
        "ROUND(X)",
        "round(x, x)",
        "CINT(X*1000)",
        "CLNG(X*1E9)",
        "INT(X)+ABS(X)",
        "LOG(X)",
        "TAN(X)",
        "ATN(X)",
        "1/(X-5)",
        "X/0",
        "0/X",
        "2(X)(X)",
        "3(X-1)",
        "1E2(X)",
        "2E(X)",
        "X.5",
        ".5X",
        "SGN(X)",
        "ABS(X)^0.5",
        "(X)^2^0.5",
        "-X^2",
        "--X",
        "2^-X",
        "10^X",
        "X^-1",
        "1E308*X",
        "X*1E-300*1E-300",
        "1/X/1E300",
        "X*1E20",
        "1.7976931348623157E308+0*X",
        "X*1.79769313486231E307",
        "SIN(X)/X",
        "(X+1)(X-1)",
        "FOO(X)",
        "X+",
        "X)",
        "(X",
        "X Y",
        "\x01",
        "X\x01",
        "\x02X",
        "1+2*3-X",
        "2*3*X",
        "X*2*3",
        "2/3/X",
        "X-1-2",
        "1-X-2",
        "2^X^2",
        "X^2^X",
        "-(X)",
        "2*-X",
        "X*-2",
        "1/(X*X-4)",
        "CINT(X)\\CLNG(X)",
        "(X*1E9)\\1",
        "X mod 0",
        "1e-3*x",
        "Sin(X)*5",
        "X^2/10",
        "Sqr(X)*3",
        "Cos(2X)*X",
        "X^3/50-X",
        "Tan(X)/4",
        "Abs(X)-5",
        "Atn(X)*3",
        "Log(X)*2",
        "Int(X)",
        "Round(X/2)*2",
        "Sgn(X)*Sqr(Abs(X))",
        "1/(1+X^2)*8",
        "2^(X/3)",
        "X*Sin(1/X)",
    };
    for (const char* f : formulas)
        EXPECT_EQ(Disagreement(f), "");
}

// X or a number worked on alone, in 0 to 7 steps: the lengths the fast path runs without a
// loop and the first it runs with one, failures in the middle, steps on a number that cannot be
// folded since they fail, divisions by powers of two down to subnormal results, and overflows
// in the last step and before it.
TEST(CompiledFormula, AgreesWithTheLiteralPathOnChainsOfEveryLength) {
    const char* formulas[] = {
        "X",
        "-X",
        "Sqr(Abs(X))",
        "Exp(X*100)*0",
        "CInt(X*1E4)*2-1",
        "Sqr(Abs(X))*2+1",
        "Exp(Sin(X)*2)/3-1",
        "Int(Tan(X)*3)^2/7+X",
        "Log(Abs(Sin(X)*2)+1)*3-X",
        "Log(-1)*X",
        "1/0+X",
        "Sqr(-4)^X",
        "Tan(X)/4",
        "X/-0.5",
        "X*1E-310/4",
        "X*1E300/2^-100",
        "X/2^-1023",
        "X/2^1023",
        "X/1E-300",
        "Exp(X*100)",
        "(X*1E300)^2",
        "2^(X*200)",
        "X*1E307*100",
        "Sin(X*1E307*100)",
    };
    for (const char* f : formulas)
        EXPECT_EQ(Disagreement(f), "");
}

// A run of several slots rounds each sample's X once and hands it over already rounded.
TEST(CompiledFormula, GivesTheSameForAnXRoundedBeforehand) {
    for (const char* f : {"X", "Sin(X)*5", "1/(1+X^2)*8", "Log(Abs(Sin(X)*2)+1)*3-X", "(X+1)(X-1)",
                          "FOO(X)", "Log(-1)*X"}) {
        const CompiledFormula compiled(f);
        for (double x : Samples()) {
            const EvalResult want = compiled.Evaluate(x);
            const double seenX = Round15(x);
            EvalResult got;
            compiled.EvaluateRounded(&seenX, &got, 1);
            ASSERT_TRUE(Same(want, got)) << f << " at X=" << FormatNumber15(x);
        }
    }
}

// Random formulas from the pieces users combine, with some that break the syntax.
class FormulaGenerator {
  public:
    explicit FormulaGenerator(uint32_t seed) : random_(seed) {}

    std::string Next() {
        std::string f = Expression(0);
        if (Chance(10))
            f.insert(Pick(f.size() + 1), Pick({")", "(", "X2", "&", "FOO", ",", "()", "Sin", "."}));
        return f;
    }

  private:
    bool Chance(int percent) { return Pick(100) < static_cast<size_t>(percent); }
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    std::string Pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + Pick(choices.size()));
    }

    std::string Number() {
        switch (Pick(5)) {
        case 0:
            return std::to_string(Pick(10));
        case 1:
            return std::to_string(Pick(1000));
        case 2:
            return std::to_string(Pick(100)) + "." + std::to_string(Pick(1000));
        case 3:
            return std::string(".") + std::to_string(Pick(100));
        default:
            return std::to_string(Pick(10)) + Pick({"E", "e"}) + Pick({"", "-", "+"}) +
                   std::to_string(Pick(20));
        }
    }

    std::string Leaf() {
        if (Chance(55)) return Pick({"X", "x"});
        if (Chance(10)) return std::to_string(Pick(10)) + Pick({"X", "x", "(X)"});
        return Number();
    }

    // A name as users type it: any mix of cases, sometimes a blank before its parenthesis.
    std::string Name(std::string name) {
        for (char& c : name)
            if (Chance(30)) c = static_cast<char>(c ^ 0x20);
        return name + (Chance(10) ? " " : "");
    }

    std::string Expression(int depth) {
        if (depth > 4 || Chance(25)) return Leaf();
        switch (Pick(7)) {
        case 0:
        case 1:
            return Expression(depth + 1) + Space() +
                   Pick({"+", "-", "*", "/", "^", "\\", "Mod", "mod", "MOD"}) + Space() +
                   Expression(depth + 1);
        case 2:
            return Pick({"-", "+", "--", "-+", "+-", "- "}) + Expression(depth + 1);
        case 3:
            return Name(Pick({"Sqr", "Sin", "Cos", "Tan", "Atn", "Abs", "Int", "Log", "Round",
                              "Sgn", "CDbl", "CInt", "CLng", "Exp", "Fix"})) +
                   "(" + Space() + Expression(depth + 1) + Space() + ")";
        case 4:
            return Name("Round") + "(" + Expression(depth + 1) + "," + Space() +
                   (Chance(50) ? std::to_string(Pick(4)) : Expression(depth + 1)) + ")";
        case 5:
            return "(" + Expression(depth + 1) + ")(" + Expression(depth + 1) + ")";
        default:
            // The products without a sign that the rewriting supplies.
            return Pick({"2", "(X)", "X", "(1+X)", "x"}) + "(" + Expression(depth + 1) + ")";
        }
    }

    std::string Space() { return Chance(30) ? Pick({" ", "\t", " \t "}) : ""; }

    std::mt19937 random_;
};

TEST(CompiledFormula, AgreesWithTheLiteralPathOnGeneratedFormulas) {
    FormulaGenerator generator(2026);
    for (int i = 0; i < 300; ++i) {
        const std::string f = generator.Next();
        ASSERT_EQ(Disagreement(f), "");
    }
}

// The rewriting as its four steps read, one whole pass over the text each.
std::string FourSteps(std::string text, const std::string& value) {
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (text.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
            } else {
                out += text[i++];
            }
        }
        text = out;
    };
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    replaceAll("X", "(" + value + ")");
    replaceAll(")(", ")*(");
    for (char d = '0'; d <= '9'; ++d)
        replaceAll(std::string{d, '('}, std::string{d, '*', '('});
    return text;
}

TEST(TranslateFormula, GivesTheTextOfTheFourSteps) {
    std::mt19937 random(4);
    const std::string alphabet = "xX()0123456789.eE+-*/ \tsinSQR\x01\xC3\xA4\xFF";
    const double values[] = {-9.995, 0.005,  -10,   1.6346819731172246e-13, 1e15, 123.456,
                             -0.0,   5e-324, -1e300};
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 12, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const double x = values[random() % std::size(values)];
        ASSERT_EQ(TranslateFormula(text, x), FourSteps(text, FormatNumber15(x))) << text;
    }
}

} // namespace
} // namespace kurvo
