#include "UpdaterRun.h"

#include "TempFolder.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kurvo::test {
namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv, int errors, bool ownGroup,
            const std::vector<std::string>& environment = {}) {
    // An added variable takes the place of the test's own of that name.
    const auto added = [&](const char* variable) {
        const std::string_view text(variable);
        return std::any_of(environment.begin(), environment.end(), [&](const std::string& own) {
            return text.starts_with(own.substr(0, own.find('=') + 1));
        });
    };
    std::vector<char*> env;
    for (char** variable = environ; *variable; ++variable)
        if (!added(*variable)) env.push_back(*variable);
    for (const auto& variable : environment)
        env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& argument : argv)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

} // namespace

UpdaterRun RunUpdater(const std::vector<std::string>& arguments, const std::string& program,
                      const std::vector<std::string>& environment) {
    TempFolder scratch;
    const auto errorsPath = scratch.Path() / "stderr";
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0) throw std::runtime_error("cannot open " + errorsPath.string());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto start = Clock::now();
    const pid_t updater = Spawn(argv, errors, false, environment);
    close(errors);
    // Bounded, so that a program that never ends cannot outlive the test.
    int status = 0;
    while (waitpid(updater, &status, WNOHANG) == 0) {
        if (Clock::now() - start > std::chrono::seconds(30)) {
            kill(updater, SIGKILL);
            waitpid(updater, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    UpdaterRun run;
    run.Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.Errors = ReadFile(errorsPath);
    return run;
}

pid_t StartFromRunningKurvo(const std::filesystem::path& folder, int lifeMs) {
    const auto kurvo = folder / "Kurvo.exe";
    std::filesystem::copy_file("/bin/sh", kurvo, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(kurvo, std::filesystem::perms(0755));
    const std::string script = "\"$0\" \"$1\" & sleep " + std::to_string(lifeMs / 1000.0);
    return Spawn({kurvo.string(), "-c", script, KURVO_UPDATER_EXE, folder.string() + "/"}, -1,
                 true);
}

std::vector<int> ProcessesOf(const std::filesystem::path& program) {
    std::vector<int> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        if (std::filesystem::read_symlink(entry.path() / "exe", error) == program)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

pid_t StartProgramIn(const std::filesystem::path& program) {
    return Spawn({program.string()}, -1, true);
}

void KillGroup(pid_t group) {
    kill(-group, SIGKILL);
    waitpid(group, nullptr, 0);
}

} // namespace kurvo::test
