#pragma once
// Thirteen formulas of the kind users keep in their slots, each in three spellings: the slot's
// text, muparser's syntax, and hand-written C++ that computes the same Y (a NaN where the
// formula fails), which bounds what any evaluator can reach.
#include "plot/Field.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kurvo::bench {

inline constexpr size_t kFormulaCount = 13;

// The CPU time of this thread, in milliseconds: the benchmarks that take several ways in turns
// keep the least of each over the rounds, and CPU time leaves out what other work on the shared
// machine takes.
inline double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The least CPU time of each of several ways taken in turns (or the least time by another
// clock), kept as the benchmark's counters by name: in milliseconds, or in another unit by the
// factor from milliseconds.
class LeastTimes {
  public:
    explicit LeastTimes(double perMillisecond = 1, double (*clock)() = ThreadMilliseconds)
        : perMillisecond_(perMillisecond), clock_(clock) {}
    template <class Work> void Take(const char* counter, Work&& work) {
        const double start = clock_();
        work();
        const double taken = (clock_() - start) * perMillisecond_;
        const auto [it, added] = least_.emplace(counter, taken);
        if (!added) it->second = std::min(it->second, taken);
    }
    void Report(benchmark::State& state) const {
        for (const auto& [counter, taken] : least_)
            state.counters[counter] = taken;
    }

  private:
    double perMillisecond_;
    double (*clock_)();
    std::map<std::string, double> least_;
};

// The field of the main window, in pixels a side.
inline constexpr int kFieldPixels = 325;

struct FormulaSpelling {
    const char* Slot;
    const char* MuParser;
};

inline constexpr std::array<FormulaSpelling, kFormulaCount> kFormulas{{
    {"Sin(X)*5", "sin(x)*5"},
    {"X^2/10", "x^2/10"},
    {"Sqr(X)*3", "sqrt(x)*3"},
    {"1/X", "1/x"},
    {"Cos(2X)*X", "cos(2*x)*x"},
    {"X^3/50-X", "x^3/50-x"},
    {"Tan(X)/4", "tan(x)/4"},
    {"Abs(X)-5", "abs(x)-5"},
    {"Atn(X)*3", "atan(x)*3"},
    {"Log(X)*2", "ln(x)*2"},
    {"2^(X/3)", "2^(x/3)"},
    {"1/(1+X^2)*8", "1/(1+x^2)*8"},
    {"Sin(X)/X*8", "sin(x)/x*8"},
}};

inline constexpr double kFail = NAN;

inline const auto kLimits = std::make_tuple(
    [](double x) { return std::sin(x) * 5; }, [](double x) { return x * x / 10; },
    [](double x) { return x < 0 ? kFail : std::sqrt(x) * 3; },
    [](double x) { return x == 0 ? kFail : 1 / x; }, [](double x) { return std::cos(2 * x) * x; },
    [](double x) { return std::pow(x, 3.0) / 50 - x; }, [](double x) { return std::tan(x) / 4; },
    [](double x) { return std::fabs(x) - 5; }, [](double x) { return std::atan(x) * 3; },
    [](double x) { return x > 0 ? std::log(x) * 2 : kFail; },
    [](double x) { return std::pow(2.0, x / 3); }, [](double x) { return 1 / (1 + x * x) * 8; },
    [](double x) { return x == 0 ? kFail : std::sin(x) / x * 8; });
static_assert(std::tuple_size_v<std::decay_t<decltype(kLimits)>> == kFormulaCount);

// The samples of the default field, as the drawing run takes them.
const std::vector<double>& FieldSamples();

// Warns on stderr and gives false where a C++ spelling computes another curve than its slot.
bool LimitsMatchFastPath();

// Every formula's C++ spelling over the samples xs, with the roundings of the run: the least a
// drawing run of all thirteen slots over those samples can cost.
void LimitOfAll(const std::vector<double>& xs);

// The thirteen formulas marked in their slots, each in its own colour, on the field minX to
// maxX (Y from -10 to 10).
Field FormulaState(int32_t minX = -10, int32_t maxX = 10);

// Wall-clock milliseconds, for what is timed with the workers' threads in it.
double WallMilliseconds();

// KURVO_WORKERS set to a count while this lives, and as it was afterwards. The benchmarks run
// with one worker unless they say otherwise, so that their CPU time is the whole run's.
class WorkersSet {
  public:
    explicit WorkersSet(int workers);
    ~WorkersSet();
    WorkersSet(const WorkersSet&) = delete;
    WorkersSet& operator=(const WorkersSet&) = delete;

  private:
    std::optional<std::string> before_;
};

// The cores this process may run on, whatever KURVO_WORKERS says.
int Cores();

} // namespace kurvo::bench
