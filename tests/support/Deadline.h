#pragma once
// The milliseconds left until a deadline, for poll and the waits of the test fixtures.
#include <chrono>

namespace kurvo::test {

using Clock = std::chrono::steady_clock;

inline int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace kurvo::test
