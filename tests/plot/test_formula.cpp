// Rewriting of formula texts and the evaluator's VBScript rules, through both paths.
#include "plot/DrawRun.h"
#include "plot/Formula.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kurvo {
namespace {

std::vector<double> DefaultFieldSamples() {
    std::vector<double> xs;
    ForEachSample(-10, 10, [&](double x) {
        xs.push_back(x);
        return true;
    });
    return xs;
}

TEST(TranslateFormula, RewritesInTheFourSteps) {
    struct Case {
        const char* formula;
        double x;
        const char* expression;
    };
    const Case cases[] = {
        {"2x^2", -9.995, "2*(-9.995)^2"},
        {"sin(x)/x", -9.995, "SIN((-9.995))/(-9.995)"},
        {"x(x+1)", -9.995, "(-9.995)*((-9.995)+1)"},
        {"3(x-1)", -9.995, "3*((-9.995)-1)"},
        {"x2", -9.995, "(-9.995)2"},
        {"exp(x)", 2, "E(2)P((2))"},
        {"fix(X)", 2, "FI(2)*((2))"},
        {"(x+1)(x-1)", 1, "((1)+1)*((1)-1)"},
        {"xx", 1, "(1)*(1)"},
        {"0(1(2(3(4(5(6(7(8(9(", 1, "0*(1*(2*(3*(4*(5*(6*(7*(8*(9*("},
        {") (", 1, ") ("},
        {"2 (x)", 1, "2 ((1))"},
        {"1/x", 1.6346819731172246e-13, "1/(1.63468197311722E-13)"},
        {"x", 0.005, "(0.005)"},
        {"x", -10, "(-10)"},
        {"x", 9.99500000000033, "(9.99500000000033)"},
        {"x", 1e15, "(1E+15)"},
        {"x", 123456789012345678.0, "(1.23456789012346E+17)"},
        {"x", 1e14, "(100000000000000)"},
        {"x", 0.0001, "(0.0001)"},
        {"x", 0.00001, "(1E-05)"},
        {"x", 0, "(0)"},
        {"x", -0.0, "(0)"},
        {"Round(x, 2) mod 3", 2.5, "ROUND((2.5), 2) MOD 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateFormula(c.formula, c.x), c.expression) << c.formula << " at " << c.x;
}

struct Expected {
    const char* expression;
    double value;
    int32_t error; // 0: succeeds with value
};

void ExpectEvaluations(const std::vector<Expected>& cases) {
    for (const Expected& c : cases) {
        const EvalResult r = EvaluateExpression(c.expression);
        if (c.error == 0) {
            EXPECT_TRUE(r.Ok) << c.expression << " failed with " << r.Error;
            EXPECT_EQ(r.Value, c.value) << c.expression;
        } else {
            EXPECT_FALSE(r.Ok) << c.expression << " gave " << r.Value;
            EXPECT_EQ(r.Error, c.error) << c.expression;
        }
    }
}

TEST(EvaluateExpression, FollowsPrecedenceAndAssociativity) {
    ExpectEvaluations({
        {"2^3^2", 64, 0},      {"-2^2", -4, 0},     {"-(2)^2", -4, 0}, {"2^-1", 0.5, 0},
        {"2^-3^2", 0x1p-9, 0}, {"2^-3*4", 0.5, 0},  {"2*-3", -6, 0},   {"2*-3^2", -18, 0},
        {"--2", 2, 0},         {"+3", 3, 0},        {"1+2*3", 7, 0},   {"(1+2)*3", 9, 0},
        {"10-4-3", 3, 0},      {"100/10/5", 2, 0},  {"2*3^2", 18, 0},  {"1 + 2 - 3 * 4", -9, 0},
        {" \t7 ", 7, 0},       {"((((5))))", 5, 0}, {".5", 0.5, 0},    {"1.5E-3", 0.0015, 0},
        {"2E+2", 200, 0},      {"1e3", 1000, 0},    {"1.", 1, 0},      {"0.1+0.2", 0.3, 0},
    });
}

// Both paths: the literal one and a formula compiled from the same text.
void ExpectBothPaths(const std::vector<Expected>& cases) {
    ExpectEvaluations(cases);
    for (const Expected& c : cases) {
        const EvalResult r = CompiledFormula(c.expression).Evaluate(0);
        EXPECT_EQ(r.Ok, c.error == 0) << c.expression;
        EXPECT_EQ(r.Error, c.error) << c.expression;
        if (c.error == 0) {
            EXPECT_EQ(r.Value, c.value) << c.expression;
        }
    }
}

TEST(EvaluateExpression, OnlyALiteralPastTheLargestDoubleOverflows) {
    ExpectBothPaths({
        {"1E-308", 1e-308, 0},
        {"1E-320", Round15(1e-320), 0}, // a subnormal
        {"2E-324", 0, 0},
        {"1E-400", 0, 0},
        {"-1E-400*0+1", 1, 0},
        {"0.000001E-320", 0, 0},
        {"1E309", 0, 6},
        {"100000000E301", 0, 6},
    });
}

TEST(EvaluateExpression, RoundAtManyDigitsRoundsAtThatDecimalPlace) {
    ExpectBothPaths({
        {"ROUND(1.23456789E-17, 22)", 1.23457e-17, 0},
        {"ROUND(1.23456789E-18, 23)", 1.23457e-18, 0},
        {"ROUND(1.23456789E-20, 25)", 1.23457e-20, 0},
        {"ROUND(1.23456789E-25, 30)", 1.23457e-25, 0},
        {"ROUND(-1.23456789E-295, 300)", -1.23457e-295, 0},
        {"ROUND(2.5E-30, 30)", 2e-30, 0}, // half to even
        {"ROUND(3.5E-23, 23)", 4e-23, 0},
        {"ROUND(4E-31, 30)", 0, 0},
        {"ROUND(1.5, 30)", 1.5, 0}, // nothing left past the point once scaled
        {"ROUND(1.23456789E-285, 300)", 1.23456789e-285, 0},
        {"ROUND(7, 2147483647)", 7, 0},
        {"ROUND(1E-300, -1)", 0, 5},
    });
}

TEST(EvaluateExpression, WholeNumberDivisionAndModRoundOperandsHalfToEven) {
    ExpectEvaluations({
        {"7.5\\1", 8, 0},
        {"6.5\\1", 6, 0},
        {"-7\\2", -3, 0},
        {"7\\-2", -3, 0},
        {"7\\2", 3, 0},
        {"-7 Mod 3", -1, 0},
        {"7 Mod -3", 1, 0},
        {"12 Mod 4.3", 0, 0},
        {"12.6 Mod 5", 3, 0},
        {"7 mod 4\\2", 1, 0}, // \ binds tighter than Mod
        {"2*7\\2", 7, 0},     // * tighter than \.
        {"10\\3*2", 1, 0},
        {"1+7 Mod 4", 4, 0}, // Mod tighter than +
        {"7 Mod 4*2", 7, 0},
        {"2^3\\3", 2, 0},
        {"2147483647.4\\1", 2147483647, 0},
        {"-2147483648.5\\1", -2147483648.0, 0},
        {"2147483647.5\\1", 0, 6},
        {"1\\2147483648", 0, 6},
        {"-2147483648\\-1", 0, 6},
        {"-2147483648 Mod -1", 0, 0},
        {"1\\0.4", 0, 11},
        {"1 Mod 0", 0, 11},
    });
}

TEST(EvaluateExpression, KnowsTheNumericFunctionsInAnyCase) {
    ExpectEvaluations({
        {"SQR(16)", 4, 0},
        {"sqr(2)", 1.4142135623731, 0},
        {"Sin(0)+cOS(0)+tan(0)", 1, 0},
        {"ATN(1)*4", 3.14159265358979, 0},
        {"ABS(-3)", 3, 0},
        {"INT(-2.5)", -3, 0},
        {"FIX(-2.5)", -2, 0},
        {"LOG(1)", 0, 0},
        {"EXP(1)", 2.71828182845905, 0},
        {"ROUND(2.5)", 2, 0},
        {"ROUND(3.5)", 4, 0},
        {"ROUND(-2.5)", -2, 0},
        {"ROUND(1.2345, 2)", 1.23, 0},
        {"ROUND(0.125, 2)", 0.12, 0},
        {"ROUND(1.775, 2)", 1.78, 0}, // scaled by 100 first, as VBScript does: 177.5
        {"ROUND(2.5, 0)", 2, 0},
        {"SGN(-5)+SGN(0)*7+SGN(0.1)*10", 9, 0},
        {"CDBL(1.5)", 1.5, 0},
        {"CINT(2.5)+CINT(-3.5)", -2, 0},
        {"CLNG(-2.5)", -2, 0},
        {"SQR (9)", 3, 0},
        {"1/3", 0.333333333333333, 0},
        {"2/3", 0.666666666666667, 0},
    });
}

TEST(EvaluateExpression, FailsWithVBScriptsErrorNumbers) {
    ExpectEvaluations({
        {"1/0", 0, 11},          {"-1/0", 0, 11},      {"0/0", 0, 6},          {"1E308*10", 0, 6},
        {"10^400", 0, 6},        {"0^-1", 0, 6},       {"1E400", 0, 6},        {"(-8)^(1/3)", 0, 5},
        {"SQR(-1)", 0, 5},       {"LOG(0)", 0, 5},     {"LOG(-1)", 0, 5},      {"EXP(1000)", 0, 6},
        {"CINT(32767.5)", 0, 6}, {"CLNG(3E9)", 0, 6},  {"ROUND(1, -1)", 0, 5}, {"FOO(1)", 0, 13},
        {"FOO", 0, 500},         {"PI*2", 0, 500},     {"SIN(1, 2)", 0, 450},  {"SIN", 0, 450},
        {"SIN()", 0, 450},       {"", 0, 1002},        {"1+", 0, 1002},        {"*2", 0, 1002},
        {"(1", 0, 1006},         {"SIN(1", 0, 1006},   {"1)", 0, 1025},        {"(1))+2", 0, 1025},
        {"1 2", 0, 1025},        {"2SIN(1)", 0, 1025}, {"1 AND 1", 0, 1025},   {"1 & 2", 0, 1032},
        {"1 = 1", 0, 1032},      {"1 < 2", 0, 1032},   {"2#", 0, 1032},        {"1,2", 0, 1025},
        {"FOO(1/0)", 0, 11},     {"1/0+FOO", 0, 11},   {"FOO+1/0", 0, 500},    {"1/0+SIN", 0, 11},
        {"SIN(1/0,2)", 0, 11},
    });
}

TEST(EvaluateExpression, ResultIsRoundedTo15SignificantDigits) {
    const EvalResult r = EvaluateExpression("1/(1.63468197311722E-13)");
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(FormatNumber15(r.Value), "6117397857474.82");
    EXPECT_EQ(r.Value, 6117397857474.82);
    // Next to the largest double the text is past it, and reading it back overflows.
    EXPECT_EQ(EvaluateExpression("1.7976931348623157E308").Error, 6);
}

TEST(EvaluateExpression, DeepNestingFailsInsteadOfOverflowingTheStack) {
    for (const char* unit : {"(", "-", "SIN(", "2^-"}) {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += unit;
        text += "1";
        const EvalResult r = EvaluateExpression(text);
        EXPECT_FALSE(r.Ok) << unit;
        EXPECT_EQ(r.Error, 28) << unit;
        const EvalResult compiled = CompiledFormula(text).Evaluate(1);
        EXPECT_EQ(compiled.Error, 28) << unit;
    }
    std::string nested = "X";
    for (int i = 0; i < 900; ++i)
        nested = "(" + nested + ")";
    EXPECT_EQ(EvaluateFormulaLiteral(nested, 2).Value, 2);
    EXPECT_EQ(CompiledFormula(nested).Evaluate(2).Value, 2);

    // At the deepest nesting a positive X allows, the sign of a negative X must not tip it over.
    std::string deepest = "X";
    while (EvaluateFormulaLiteral("(" + deepest + ")", 1).Ok)
        deepest = "(" + deepest + ")";
    const CompiledFormula compiled(deepest);
    for (double x : {-1.0, 1.0}) {
        EXPECT_EQ(EvaluateFormulaLiteral(deepest, x).Value, x);
        EXPECT_EQ(compiled.Evaluate(x).Value, x);
    }
}

TEST(EvaluateExpression, LongFlatSumsNeedNoDepth) {
    std::string text = "1";
    for (int i = 0; i < 100000; ++i)
        text += "+1";
    EXPECT_EQ(EvaluateExpression(text).Value, 100001);
    EXPECT_EQ(CompiledFormula("0" + text.substr(1) + "+X").Evaluate(1).Value, 100001);
}

// Both paths over the whole default field.
struct FieldCurve {
    std::vector<EvalResult> literal, compiled;
};
FieldCurve CurveOf(const std::string& formula) {
    FieldCurve c;
    const CompiledFormula compiled(formula);
    for (double x : DefaultFieldSamples()) {
        c.literal.push_back(EvaluateFormulaLiteral(formula, x));
        c.compiled.push_back(compiled.Evaluate(x));
    }
    return c;
}

TEST(FormulaOnTheField, FailsEverywhereWhenXBreaksAName) {
    for (const char* formula : {"EXP(X)", "fix(x)", "X2", "x AND 1"}) {
        const FieldCurve c = CurveOf(formula);
        for (size_t i = 0; i < c.literal.size(); ++i) {
            ASSERT_FALSE(c.literal[i].Ok) << formula;
            ASSERT_FALSE(c.compiled[i].Ok) << formula;
        }
    }
}

TEST(FormulaOnTheField, OneOverXSurvivesTheSampleNearestZero) {
    const std::vector<double> xs = DefaultFieldSamples();
    ASSERT_EQ(xs.size(), 4000u);
    const FieldCurve c = CurveOf("1/X");
    size_t nearest = 0;
    for (size_t i = 0; i < xs.size(); ++i)
        if (std::fabs(xs[i]) < std::fabs(xs[nearest])) nearest = i;
    EXPECT_EQ(FormatNumber15(xs[nearest]), "1.63468197311722E-13");
    for (const auto* path : {&c.literal, &c.compiled}) {
        const EvalResult& r = (*path)[nearest];
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(FormatNumber15(r.Value), "6117397857474.82");
    }
}

TEST(FormulaOnTheField, SquareRootStartsAtTheFirstSampleAtOrAboveZero) {
    const std::vector<double> xs = DefaultFieldSamples();
    const FieldCurve c = CurveOf("SQR(X)");
    for (size_t i = 0; i < xs.size(); ++i) {
        const bool negative = Round15(xs[i]) < 0;
        EXPECT_EQ(c.literal[i].Ok, !negative) << xs[i];
        EXPECT_EQ(c.compiled[i].Ok, !negative) << xs[i];
        if (negative) {
            EXPECT_EQ(c.compiled[i].Error, 5);
        }
    }
}

TEST(FormulaOnTheField, SpellingsOfTheSameCurveAgree) {
    const std::vector<std::vector<const char*>> groups = {
        {"sin(x)*x", "SIN(X)*X", "Sin(x)*X"},
        {"2X", "2(X)", "2*X", "2 * x"},
        {"x(x+1)", "X*(X+1)"},
        {"(x+1)(x-1)", "(X+1)*(X-1)"},
    };
    for (const auto& group : groups) {
        const FieldCurve first = CurveOf(group[0]);
        for (const char* other : group) {
            const FieldCurve c = CurveOf(other);
            for (size_t i = 0; i < c.literal.size(); ++i) {
                ASSERT_TRUE(c.literal[i].Ok) << other;
                ASSERT_EQ(c.literal[i].Value, first.literal[i].Value) << other;
                ASSERT_EQ(c.compiled[i].Value, first.literal[i].Value) << other;
            }
        }
    }
}

TEST(FormulaOnTheField, XIsSeenRoundedTo15Digits) {
    // The last sample of the default field carries the drift of 3999 additions.
    const double last = DefaultFieldSamples().back();
    EXPECT_NE(last, 9.99500000000033);
    EXPECT_EQ(EvaluateFormulaLiteral("X", last).Value, 9.99500000000033);
    EXPECT_EQ(CompiledFormula("X").Evaluate(last).Value, 9.99500000000033);
    EXPECT_EQ(EvaluateFormulaLiteral("2x^2", -9.995).Value, 199.8000500000000);
}

TEST(FormulaOnTheField, ZeroComesOutWithoutASign) {
    struct Case {
        const char* formula;
        double x;
    };
    for (const Case& c : {Case{"-X", 0}, Case{"X", -0.0}, Case{"X*0", -1}, Case{"ROUND(X)", -0.4},
                          Case{"-0.5*0+X*0", 3}}) {
        for (const EvalResult& r :
             {EvaluateFormulaLiteral(c.formula, c.x), CompiledFormula(c.formula).Evaluate(c.x)}) {
            ASSERT_TRUE(r.Ok) << c.formula;
            EXPECT_FALSE(std::signbit(r.Value)) << c.formula << " at " << c.x;
            EXPECT_EQ(FormatNumber15(r.Value), "0") << c.formula << " at " << c.x;
        }
    }
}

// The toolkit sets the process locale from the environment, and a German one writes a comma.
TEST(FormatNumber15, WritesAPointWhateverTheLocale) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("kurvo-locale-" + std::to_string(getpid()));
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + folder.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::filesystem::create_directories(folder);
    const bool built = std::system(build.c_str()) == 0;
    setenv("LOCPATH", folder.c_str(), 1);
    const bool german = built && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (german) {
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        EXPECT_STREQ(printed, "1,5");
        EXPECT_EQ(FormatNumber15(-9.995), "-9.995");
        EXPECT_EQ(TranslateFormula("2x", 0.005), "2*(0.005)");
        EXPECT_EQ(EvaluateExpression("1.5*2").Value, 3);
        // Below 1E-7 the rounding goes through text.
        EXPECT_EQ(Round15(1.6346819731172246e-13), 1.63468197311722e-13);
        EXPECT_EQ(EvaluateFormulaLiteral("1/X", 1.6346819731172246e-13).Value, 6117397857474.82);
    }
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
    if (!german) GTEST_SKIP() << "no German locale could be built with localedef";
}

// A fault is claimed exactly where no sample of a field can be drawn: the claim is the parse's,
// never a guess about a formula that draws somewhere.
TEST(FormulaFault, IsFoundExactlyWhereEverySampleFails) {
    const char* const formulas[] = {
        "Sin(X)*5",    "2X^2",    "(X+1)(X-1)", "1/X", "Sqr(X)", "Log(X)",        "X Mod 3",
        "Round(X, 1)", "2*(X+",   "X+*2",       "X)",  "X & 1",  "Y+1",           "3*Foo(X)",
        "Sin(X, 2)",   "Round()", "1e999*X",    "X*",  "   ",    "Sqr(X) + Nope",
    };
    for (const char* formula : formulas) {
        bool someDraws = false;
        for (double x = -10; x <= 10; x += 0.25)
            someDraws = someDraws || EvaluateFormulaLiteral(formula, x).Ok;
        EXPECT_EQ(FormulaFault(formula).has_value(), !someDraws) << formula;
    }
}

} // namespace
} // namespace kurvo
