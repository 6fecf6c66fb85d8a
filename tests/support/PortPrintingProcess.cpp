#include "PortPrintingProcess.h"

#include "Deadline.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kurvo::test {
namespace {} // namespace

PortPrintingProcess::PortPrintingProcess(const std::vector<std::string>& argv, int timeoutMs) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) {
        m_pid = -1;
        close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd watch{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos &&
           poll(&watch, 1, MillisecondsLeft(deadline)) > 0) {
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    m_port = line.find('\n') == std::string::npos ? 0 : std::atoi(line.c_str());
    if (m_port <= 0) {
        Stop();
        throw std::runtime_error(argv[0] + " printed no port within the time");
    }
}

PortPrintingProcess::~PortPrintingProcess() {
    Stop();
}

void PortPrintingProcess::Stop() {
    if (m_stdin >= 0) close(m_stdin);
    m_stdin = -1;
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace kurvo::test
