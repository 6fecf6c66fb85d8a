#include "UpdaterRun.h"

#include "TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kurvo::test {
namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int errors) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

} // namespace

UpdaterRun RunUpdater(const std::vector<std::string>& arguments, std::optional<int> starterLifeMs,
                      const std::string& program) {
    // Orphans come to this process, so the updater's exit status can be read here after its
    // starter has ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    TempFolder scratch;
    const auto errorsPath = scratch.Path() / "stderr";
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int channel[2];
    if (errors < 0 || pipe2(channel, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const auto start = Clock::now();
    pid_t updater = -1;
    if (!starterLifeMs) {
        updater = Spawn(program, arguments, errors);
    } else {
        const pid_t starter = fork();
        if (starter == 0) {
            const pid_t child = Spawn(program, arguments, errors);
            (void)!write(channel[1], &child, sizeof child);
            usleep(static_cast<useconds_t>(*starterLifeMs) * 1000);
            _exit(0);
        }
        (void)!read(channel[0], &updater, sizeof updater);
        waitpid(starter, nullptr, 0);
    }
    close(channel[0]);
    close(channel[1]);
    close(errors);
    if (updater <= 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    waitpid(updater, &status, 0);
    UpdaterRun run;
    run.Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Errors = ReadFile(errorsPath);
    return run;
}

void PlaceStandIn(const std::filesystem::path& path) {
    std::filesystem::copy_file(std::string(KURVO_TEST_SUPPORT_DIR) + "/kurvo-standin.sh", path,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

std::string WaitForStandIn(const std::filesystem::path& folder, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::filesystem::exists(folder / "started.txt") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadFile(folder / "started.txt");
}

} // namespace kurvo::test
