// Round15 against its definition, the value that "%.15g" text reads back as, over millions of
// doubles where a shortcut could go wrong: every exponent, half-way points and their neighbours,
// exact ties, and the drift sums and curve values that a drawing run produces.
#include "plot/DrawRun.h"
#include "plot/Formula.h"
#include "plot/RoundedXs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kurvo {
namespace {

double ThroughText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return std::strtod(text, nullptr);
}

// Counts disagreements and keeps the first few for the message.
class Agreement {
  public:
    void Check(double v) {
        if (std::isnan(v)) return;
        ++checked_;
        const double expected = ThroughText(v);
        const double got = Round15(v);
        if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(expected)) return;
        if (++failures_ <= 5) {
            char line[160];
            std::snprintf(line, sizeof line, "%.17g: Round15 %.17g, text %.17g\n", v, got,
                          expected);
            report_ += line;
        }
    }
    void Expect(size_t minimumChecked) const {
        EXPECT_GE(checked_, minimumChecked);
        EXPECT_EQ(failures_, 0u) << report_;
    }

  private:
    size_t checked_ = 0, failures_ = 0;
    std::string report_;
};

TEST(Round15, AgreesWithTheTextRoundTripForRandomBitPatterns) {
    std::mt19937_64 random(15);
    Agreement a;
    for (int i = 0; i < 400000; ++i)
        a.Check(std::bit_cast<double>(random()));
    // Mostly the exponents where the rounding is done without text.
    std::uniform_int_distribution<int> exponent(-40, 140);
    for (int i = 0; i < 1600000; ++i) {
        const uint64_t bits = (random() & 0x800FFFFFFFFFFFFFull) |
                              (static_cast<uint64_t>(exponent(random) + 1023) << 52);
        a.Check(std::bit_cast<double>(bits));
    }
    for (double special : {0.0, -0.0, HUGE_VAL, -HUGE_VAL, 5e-324, 1e-7, 1e36, 1e14, 1e15,
                           999999999999999.5, 99999999999999.95, 0x1p52, 0x1p53, DBL_MAX, -DBL_MAX,
                           1.797693134862315e308, 1.7976931348623149e308})
        a.Check(special);
    a.Expect(1900000);
}

TEST(Round15, AgreesAtHalfWayPointsAndTheirNeighbours) {
    std::mt19937_64 random(16);
    std::uniform_int_distribution<int64_t> digits(100000000000000, 999999999999999);
    Agreement a;
    // Where powers of ten are exact, and beyond, where they are not even in 64 bits.
    for (const auto& [lowest, highest] : {std::pair{-12, 40}, std::pair{-300, 300}}) {
        std::uniform_int_distribution<int> exponent(lowest, highest);
        for (int i = 0; i < 150000; ++i) {
            // The double nearest to a decimal that ends in 5 just after the 15th digit.
            char text[48];
            std::snprintf(text, sizeof text, "%lld5e%d", static_cast<long long>(digits(random)),
                          exponent(random) - 15);
            const double v = std::strtod(text, nullptr);
            for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL), -v})
                a.Check(w);
        }
    }
    // Exact ties: a whole 15-digit number and a half, and whole numbers whose 16th digit is 5.
    for (int i = 0; i < 100000; ++i) {
        const int64_t n = digits(random);
        a.Check(static_cast<double>(n) + 0.5);
        a.Check(static_cast<double>(n * 10 + 5));
        a.Check(static_cast<double>(n * 10 + 5) * 2);
        a.Check(-(static_cast<double>(n) + 0.5));
    }
    a.Expect(1600000);
}

TEST(Round15, AgreesForDriftSumsAndCurveValues) {
    Agreement a;
    for (int start = -100; start <= 100; ++start) {
        ForEachSample(start, start + 20, [&](double x) {
            a.Check(x);
            return true;
        });
    }
    ForEachSample(-10, 10, [&](double x) {
        for (double y : {1 / x, std::sin(x) * 5, x * x / 10, std::sqrt(std::fabs(x)) * 3,
                         std::cos(2 * x) * x, std::exp(x), std::pow(x, 3) / 1e9, x * 1e20})
            a.Check(y);
        return true;
    });
    a.Expect(800000);
}

// What the run keeps of the first slot's rounding gives the later slots the same X, bit for
// bit: on fields on both sides of zero, far from it, and past what it keeps.
TEST(RoundedXs, LaterSlotsSeeTheXTheFirstRoundedBitForBit) {
    const std::pair<double, double> fields[] = {
        {-10, 10}, {-3000, 2700}, {0, 7}, {1e6, 1e6 + 3}, {-2e9, -2e9 + 2}};
    for (const auto& [minX, maxX] : fields) {
        SCOPED_TRACE(minX);
        const std::vector<double> xs = SampleXs(minX, maxX);
        RoundedXs rounded;
        std::vector<double> seen(256);
        for (int slot = 0; slot < 3; ++slot) {
            rounded.Start(minX, maxX);
            size_t wrong = 0;
            for (size_t first = 0; first < xs.size(); first += seen.size()) {
                const size_t n = std::min(seen.size(), xs.size() - first);
                rounded.Next(xs.data() + first, seen.data(), n);
                for (size_t i = 0; i < n; ++i)
                    wrong += std::bit_cast<uint64_t>(seen[i]) !=
                             std::bit_cast<uint64_t>(Round15(xs[first + i]));
            }
            EXPECT_EQ(wrong, 0u) << "slot " << slot;
        }
    }
    EXPECT_GT(SampleXs(-3000, 2700).size(), RoundedXs::kKept);
}

TEST(FormatNumber15, IsThePrintfFormWithACapitalE) {
    std::mt19937_64 random(17);
    std::uniform_int_distribution<int> exponent(-100, 130);
    for (int i = 0; i < 100000; ++i) {
        const double v =
            std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), exponent(random));
        char text[40];
        std::snprintf(text, sizeof text, "%.15G", v);
        ASSERT_EQ(FormatNumber15(v), text);
    }
}

} // namespace
} // namespace kurvo
