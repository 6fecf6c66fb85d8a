#pragma once
// Runs the built KurvoUpdater on a folder: started by the test itself, which it does not wait
// for, or started by a running "Kurvo.exe" of that folder, as Kurvo starts it as it ends.
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kurvo::test {

struct UpdaterRun {
    int ExitStatus = -1; // -1 when a signal ended it
    int Signal = 0;
    std::string Errors; // what it wrote to standard error
    std::chrono::milliseconds Took{0};
};

// environment: NAME=VALUE texts added to the test's own. A program that has not ended after
// 30 seconds is killed.
UpdaterRun RunUpdater(const std::vector<std::string>& arguments,
                      const std::string& program = KURVO_UPDATER_EXE,
                      const std::vector<std::string>& environment = {});

// Makes folder/Kurvo.exe a shell that starts the updater on the folder and goes on running
// for lifeMs; returns its process group, for KillGroup.
pid_t StartFromRunningKurvo(const std::filesystem::path& folder, int lifeMs);
// Starts program in a process group of its own, without waiting for it; for KillGroup.
pid_t StartProgramIn(const std::filesystem::path& program);
void KillGroup(pid_t group);
// The processes running program, by the path they were started by.
std::vector<int> ProcessesOf(const std::filesystem::path& program);

} // namespace kurvo::test
