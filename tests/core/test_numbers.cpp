// The shared number readings: the leading number of a free text, the strict number of a stored
// value, and half-to-even rounding with overflow.
#include "TempFolder.h"
#include "core/Numbers.h"
#include "core/VbError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

// glibc's newlocale keeps its copy of LOCPATH; only the comma-locale tests sets LOCPATH.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace kurvo {
namespace {

TEST(LeadingNumber, ReadsAsFarAsTheTextFormsANumber) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12abc", 12},
        {"1,5", 1},
        {"1e2", 100},
        {"2.5", 2.5},
        {"-2.5", -2.5},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {".5", 0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"12 34", 1234},
        {" \t\n- 4 2", -42},
        {"1 e 2", 100},
        {"1D2", 100},
        {"1d-2", 0.01},
        {"1E+3", 1000},
        {"1e", 1},
        {"1e+", 1},
        {"2ex", 2},
        {"&HFF", 255},
        {"&hff", 255},
        {"&O17", 15},
        {"&o8", 0},
        {"&H", 0},
        {"&Hg", 0},
        {"&H1F.5", 31},
        {"&X1", 0},
        {"255xyz", 255},
        {"\r5", 0},
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected);
    }
}

// A user whose number format has a comma: the locale is built into a private folder, so the
// system's installed locales do not matter.
class CommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string folder = folder_.Path().string();
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE";
        setenv("LOCPATH", folder.c_str(), 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        unsetenv("LC_ALL");
        unsetenv("LOCPATH");
    }
    test::TempFolder folder_;
};

TEST_F(CommaLocale, IsTheUsersDecimalSeparator) {
    EXPECT_EQ(UserDecimalSeparator(), ',');
}

// The toolkit sets the process locale from the environment; the readings must not follow it.
TEST_F(CommaLocale, ProcessLocaleDoesNotChangeTheReadings) {
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    EXPECT_DOUBLE_EQ(LeadingNumber("3.25"), 3.25);
    EXPECT_EQ(LeadingNumber("1.5e999"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("1.5e-999"), 0.0);
    EXPECT_EQ(StrictNumber("2,5", ','), 2.5);
    EXPECT_EQ(StrictNumber("1,5e999", ','), std::nullopt);
}

TEST(StrictNumber, TakesOnlyAWholeNumberInTheGivenFormat) {
    const struct {
        const char* text;
        char separator;
        std::optional<double> expected;
    } cases[] = {
        {"1", '.', 1},      {" 1 ", '.', 1},    {"\t-10\t", '.', -10}, {"1.0", '.', 1},
        {"1,0", ',', 1},    {"2,5", ',', 2.5},  {"1,0", '.', {}},      {"1.0", ',', {}},
        {"+3", '.', 3},     {".5", '.', 0.5},   {"5.", '.', 5},        {"1e3", '.', 1000},
        {"1E-1", '.', 0.1}, {"1d3", '.', {}},   {"1e", '.', {}},       {"&H1F", '.', 31},
        {"&O7", '.', 7},    {"&H", '.', {}},    {"&H1G", '.', {}},     {"", '.', {}},
        {"  ", '.', {}},    {"-", '.', {}},     {"abc", '.', {}},      {"12abc", '.', {}},
        {"1 2", '.', {}},   {"1e400", '.', {}}, {"1.5e999", '.', {}},  {"1e-400", '.', 0},
    };
    const std::string hugeHex = "&H" + std::string(257, 'F');
    EXPECT_EQ(StrictNumber(hugeHex, '.'), std::nullopt) << "past the largest double";
    EXPECT_TRUE(StrictNumber("&H" + std::string(255, 'F'), '.')) << "just below it";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with separator " + c.separator);
        EXPECT_EQ(StrictNumber(c.text, c.separator), c.expected);
    }
}

TEST(HalfEvenRounding, TiesGoToTheEvenNeighbour) {
    const struct {
        double value;
        int32_t expected;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {1.5, 2},
                 {2.4, 2},
                 {2.6, 3},
                 {-0.4, 0},
                 {2147483647.4, 2147483647},
                 {-2147483648.5, -2147483647 - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToInt32HalfEven(c.value), c.expected);
    }
    EXPECT_EQ(ToInt16HalfEven(32767.5 - 1), 32766);
    EXPECT_EQ(ToInt16HalfEven(-32768.5), -32768);
}

TEST(HalfEvenRounding, OutOfRangeIsOverflow) {
    const double int32Cases[] = {2147483647.5, -2147483649.0, 1e300, HUGE_VAL,
                                 std::numeric_limits<double>::quiet_NaN()};
    for (double value : int32Cases) {
        SCOPED_TRACE(value);
        try {
            ToInt32HalfEven(value, "frmProperties.cmdOK_Click");
            ADD_FAILURE() << "no overflow";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, kErrOverflow);
            EXPECT_EQ(e.Source, "frmProperties.cmdOK_Click");
        }
    }
    EXPECT_THROW(ToInt16HalfEven(32767.5), VbError);
    EXPECT_THROW(ToInt16HalfEven(-32769), VbError);
}

TEST(UserDecimalSeparator, FollowsTheNumberFormatOfTheEnvironment) {
    ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
    EXPECT_EQ(UserDecimalSeparator(), '.');
    // A locale that is not installed falls back to the point rather than failing.
    ASSERT_EQ(setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1), 0);
    EXPECT_EQ(UserDecimalSeparator(), '.');
    unsetenv("LC_ALL");
}

} // namespace
} // namespace kurvo

namespace kurvo {
namespace {

// The numbers are the runtime's, so the other tests name them by their constants and this
// table alone pins them.
TEST(ErrorCatalogue, KeepsTheRuntimesNumbersAndTexts) {
    const struct {
        int32_t constant;
        int32_t number;
        const char* text;
    } cases[] = {
        {kErrInvalidCall, 5, "Invalid procedure call or argument"},
        {kErrOverflow, 6, "Overflow"},
        {kErrOutOfMemory, 7, "Out of memory"},
        {kErrDivisionByZero, 11, "Division by zero"},
        {kErrTypeMismatch, 13, "Type mismatch"},
        {kErrOutOfStack, 28, "Out of stack space"},
        {kErrInternal, 51, "Internal error"},
        {kErrBadFileName, 52, "Bad file name or number"},
        {kErrDeviceIO, 57, "Device I/O error"},
        {kErrDiskFull, 61, "Disk full"},
        {kErrPermissionDenied, 70, "Permission denied"},
        {kErrPathFileAccess, 75, "Path/File access error"},
        {kErrPathNotFound, 76, "Path not found"},
        {kErrObjectNotSet, 91, "Object variable or With block variable not set"},
        {kErrWrongArguments, 450, "Wrong number of arguments or invalid property assignment"},
        {kErrInvalidPicture, 481, "Invalid picture"},
        {kErrUndefined, 500, "Variable is undefined"},
        {kErrSyntax, 1002, "Syntax error"},
        {kErrExpectedParen, 1006, "Expected ')'"},
        {kErrExpectedEnd, 1025, "Expected end of statement"},
        {kErrInvalidCharacter, 1032, "Invalid character"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.constant, c.number) << c.text;
        EXPECT_EQ(ErrorDescription(c.number), c.text) << c.number;
    }
}

TEST(ErrorCatalogue, RaisesTheRuntimeTextUnlessTheCallerSaysMore) {
    const std::pair<int32_t, const char*> cases[] = {
        {kErrOverflow, "Overflow"},
        {kErrPathFileAccess, "Path/File access error"},
        {kErrWrongArguments, "Wrong number of arguments or invalid property assignment"},
        {12345, "Application-defined or object-defined error"},
    };
    for (const auto& [number, text] : cases) {
        try {
            RaiseError(number, "Test.Source");
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, number);
            EXPECT_EQ(e.Source, "Test.Source");
            EXPECT_EQ(e.Description, text);
            EXPECT_STREQ(e.what(), text);
        }
    }
    try {
        RaiseError(kErrInvalidCall, "DrawGrid", "The field has no width or no height");
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, kErrInvalidCall);
        EXPECT_EQ(e.Description, "The field has no width or no height");
    }
}

TEST(ErrorCatalogue, NamesAnyCaughtFailureAsAnError) {
    struct Case {
        std::function<void()> fail;
        int32_t number;
        const char* source;
        const char* text;
    };
    const Case cases[] = {
        {[] { throw VbError(1234, "Owner", "own failure"); }, 1234, "Owner", "own failure"},
        {[] { throw std::bad_alloc(); }, kErrOutOfMemory, "Test.Source", "Out of memory"},
        {[] { throw std::runtime_error("disk on fire"); }, kErrInternal, "Test.Source",
         "disk on fire"},
        {[] { throw 42; }, kErrInternal, "Test.Source", "Internal error"},
    };
    for (const auto& c : cases) {
        try {
            c.fail();
        } catch (...) {
            const VbError e = CurrentError("Test.Source");
            EXPECT_EQ(e.Number, c.number) << c.text;
            EXPECT_EQ(e.Source, c.source) << c.text;
            EXPECT_EQ(e.Description, c.text);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

} // namespace
} // namespace kurvo
