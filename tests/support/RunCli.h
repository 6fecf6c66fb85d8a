#pragma once
// Runs kurvo-cli of the build (KURVO_BIN_DIR) with an argument vector, no shell, and gives its
// exit code and what it wrote; and its keygen and sign as a publisher runs them.
#include "TempFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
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

// Makes a key pair with kurvo-cli keygen, the secret key into secretPath; gives the public key
// it prints, the base64 text of its KURVO_UPDATE_PUBLIC_KEY= line ("" when there is none).
inline std::string CliKeygen(const std::filesystem::path& secretPath) {
    const CliRun run = RunCli({"keygen", secretPath.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::string prefix = "KURVO_UPDATE_PUBLIC_KEY=";
    EXPECT_EQ(run.Out.rfind(prefix, 0), 0u) << run.Out;
    if (run.Out.rfind(prefix, 0) != 0) return {};
    return run.Out.substr(prefix.size(), run.Out.find('\n') - prefix.size());
}

// Signs file with kurvo-cli sign as the file name of that version; gives the signature as
// printed, its line end included.
inline std::string CliSign(const std::filesystem::path& secretPath, const std::string& version,
                           const std::string& name, const std::filesystem::path& file) {
    const CliRun run = RunCli({"sign", secretPath.string(), version, name, file.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return run.Out;
}

} // namespace kurvo::test
