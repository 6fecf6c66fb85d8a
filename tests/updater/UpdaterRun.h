#pragma once
// Runs the built KurvoUpdater on a folder the way Kurvo does as it ends: started by a process
// that ends a little later, so the updater's wait for its starter is part of every run.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kurvo::test {

struct UpdaterRun {
    int ExitStatus = -1;
    std::string Errors; // what it wrote to standard error
    std::chrono::milliseconds Took{0};
};

// starterLifeMs: how long the starting process lives after the start, long enough for the
// updater to see who started it; nullopt: the test process itself starts it and outlives it.
inline constexpr int kStarterLifeMs = 300;
UpdaterRun RunUpdater(const std::vector<std::string>& arguments,
                      std::optional<int> starterLifeMs = kStarterLifeMs,
                      const std::string& program = KURVO_UPDATER_EXE);

// Puts the stand-in Kurvo.exe (it records its start in started.txt) at path with mode 0755.
void PlaceStandIn(const std::filesystem::path& path);

// What the stand-in recorded in the folder: the number of arguments, each argument and its
// working folder, one a line; waits (bounded) for it. Empty when it was not started.
std::string WaitForStandIn(const std::filesystem::path& folder, int timeoutMs = 5000);

} // namespace kurvo::test
