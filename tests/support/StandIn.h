#pragma once
// The stand-in Kurvo.exe of tests/support (KURVO_TEST_SUPPORT_DIR), placed in a program folder
// in place of a built one, and what it recorded there when it was started.
#include "TempFolder.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace kurvo::test {

// Puts the stand-in Kurvo.exe (it records its start in started.txt) at path with mode 0755.
inline void PlaceStandIn(const std::filesystem::path& path) {
    std::filesystem::copy_file(std::string(KURVO_TEST_SUPPORT_DIR) + "/kurvo-standin.sh", path,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

// What the stand-in recorded in the folder: the number of arguments, each argument and its
// working folder, one a line; waits (bounded) for it. Empty when it was not started.
inline std::string WaitForStandIn(const std::filesystem::path& folder, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::filesystem::exists(folder / "started.txt") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadFile(folder / "started.txt");
}

} // namespace kurvo::test
