#include "Fixtures.h"

#include "Deadline.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kurvo::test {
namespace {

int BindOnLoopback(int& port, bool listening) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (listening && listen(fd, 16) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("cannot bind on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

int ListenOnLoopback(int& port) {
    return BindOnLoopback(port, true);
}

} // namespace

RawServer::RawServer(std::vector<Step> script) : m_script(std::move(script)) {
    m_listener = ListenOnLoopback(m_port);
    m_thread = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

std::vector<std::string> RawServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RawServer::Wait(int ms) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop && Clock::now() < deadline)
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(10, MillisecondsLeft(deadline))));
    return !m_stop;
}

void RawServer::Serve() {
    pollfd watch{m_listener, POLLIN, 0};
    while (!m_stop) {
        if (poll(&watch, 1, 20) <= 0) continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        close(connection);
    }
}

void RawServer::Answer(int connection) {
    const int on = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A client that stops reading must not keep the server thread from ending.
    const timeval sendLimit{2, 0};
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::string request;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    pollfd watch{connection, POLLIN, 0};
    while (request.find("\r\n\r\n") == std::string::npos && !m_stop &&
           poll(&watch, 1, std::min(20, MillisecondsLeft(deadline))) >= 0 &&
           Clock::now() < deadline) {
        if (!(watch.revents & POLLIN)) continue;
        char buffer[4096];
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    for (const auto& step : m_script) {
        if (!step.Bytes.empty() &&
            send(connection, step.Bytes.data(), step.Bytes.size(), MSG_NOSIGNAL) < 0)
            return;
        if (!Wait(step.PauseMs)) return;
        if (step.Reset) {
            const linger abort{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
    }
}

int ClosedPort() {
    static const int port = [] {
        int bound = 0;
        BindOnLoopback(bound, false); // kept open for the whole test program
        return bound;
    }();
    return port;
}

bool LockedByAnother(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

} // namespace kurvo::test
