#pragma once
// Runs kurvo-cli of the build (KURVO_BIN_DIR) with an argument vector, no shell, and gives its
// exit code and what it wrote.
#include "TempFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace kurvo::test {

struct CliRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

inline CliRun RunCli(const std::vector<std::string>& args) {
    const char* bin = std::getenv("KURVO_BIN_DIR");
    if (!bin) throw std::runtime_error("KURVO_BIN_DIR is not set");
    const std::string program = std::string(bin) + "/kurvo-cli";
    TempFolder capture;
    const std::string out = (capture.Path() / "out").string();
    const std::string err = (capture.Path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CliRun run;
    int status = 0;
    if (failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.ExitCode = WEXITSTATUS(status);
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    return run;
}

} // namespace kurvo::test
