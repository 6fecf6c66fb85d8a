/*
 * Supplies both ends of the connections that the socket tests make. Recorder turns the events of a
 * CNetSocket into lines a test can compare, while the raw functions and PeerProcess act as the
 * other side through plain POSIX calls. Those calls wait in poll or block without running
 * modNetSocket's pump, so a test alternates between Pump for the object and raw calls for its
 * peer. Waits that may take several reads fix their deadline once and give each poll only the time
 * left.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kurvo::nettest {

// Runs after the test body has returned, when its local recorders and sockets are already
// destroyed; what is still counted here is held by something else.
void NetTest::TearDown() {
    EXPECT_EQ(modNetSocket::LibraryUsers(), 0) << "socket objects left alive";
    EXPECT_EQ(modNetSocket::RegisteredSockets(), 0) << "sockets left registered";
    EXPECT_EQ(modNetSocket::RegisteredLookups(), 0) << "look-ups left registered";
    EXPECT_EQ(modNetSocket::PendingAccepts(), 0) << "accepted connections left waiting";
}

// The socket is given the address of this very object, so a Recorder must not move while events
// can still come.
Recorder::Recorder(std::shared_ptr<CNetSocket> socket) : Socket(std::move(socket)) {
    Socket->SetEvents(this);
}

// Each event is noted before its hook runs, so Log and States stay the same length even if the
// hook throws. The state is -1 once a hook has released Socket.
void Recorder::Note(std::string line) {
    Log.push_back(std::move(line));
    States.push_back(Socket ? Socket->State() : -1);
}

void Recorder::CloseSck() {
    Note("CloseSck");
    if (OnClose) OnClose();
}

void Recorder::Connect() {
    Note("Connect");
    if (OnConnect) OnConnect();
}

void Recorder::ConnectionRequest(int32_t requestID) {
    Note("ConnectionRequest");
    if (OnRequest) OnRequest(requestID);
}

void Recorder::DataArrival(int32_t bytesTotal) {
    Note("DataArrival " + std::to_string(bytesTotal));
    // A hook replaces the default reading, so it has to call GetData itself if the bytes are to be
    // taken.
    if (OnData) return OnData(bytesTotal);
    if (TakeData) {
        std::string piece;
        Socket->GetData(piece);
        Received += piece;
    }
}

void Recorder::Error(int32_t number, std::string& description, int32_t sCode,
                     const std::string& source, const std::string& helpFile, int32_t helpContext,
                     bool& cancelDisplay) {
    Note("Error " + std::to_string(number) + " " + description + " " + source);
    // Noted before ShowBox changes the flag, so the text shows the value the socket passed in.
    ErrorExtras = std::to_string(sCode) + "|" + helpFile + "|" + std::to_string(helpContext) + "|" +
                  (cancelDisplay ? "True" : "False");
    if (ShowBox) cancelDisplay = false;
    if (OnError) OnError();
}

void Recorder::SendComplete() {
    Note("SendComplete");
    if (OnComplete) OnComplete();
}

void Recorder::SendProgress(int32_t bytesSent, int32_t bytesRemaining) {
    Note("SendProgress " + std::to_string(bytesSent) + " " + std::to_string(bytesRemaining));
}

bool Recorder::Saw(const std::string& line) const {
    for (const auto& l : Log)
        if (l == line) return true;
    return false;
}

PeerProcess::PeerProcess(const std::vector<std::string>& args) {
    // Close-on-exec, so that no other child holds the peer's pipes open; dup2 clears it on
    // the peer's own ends.
    int outFds[2], inFds[2];
    if (pipe2(outFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (pipe2(inFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The peer's standard output goes to the pipe read through m_out, and its standard input comes
    // from the pipe written through m_in.
    posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, inFds[0], 0);
    std::vector<std::string> all{"python3", NET_PEER_SCRIPT};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must stay unchanged until the spawn; the
    // null pointer ends the list.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The peer has its own copies of these ends. If this process kept the writing end open, a read
    // from m_out would never see the end of the peer's output.
    close(outFds[1]);
    close(inFds[0]);
    m_out = outFds[0];
    m_in = inFds[1];
    if (rc != 0) throw std::runtime_error("cannot start python3");
    // The script's first line must be its port. After five seconds without one ReadLine gives "",
    // on which stoi throws.
    m_port = std::stoi(ReadLine(5000));
}

// A peer already reaped by Result has m_pid -1 and is skipped, so no signal goes to a process that
// has since received its number.
PeerProcess::~PeerProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
    if (m_in >= 0) close(m_in);
}

void PeerProcess::GoAhead() {
    const char line = '\n';
    if (write(m_in, &line, 1) != 1) throw std::runtime_error("the peer is gone");
}

// Returns one line without its newline and keeps the rest for the next call: if "4000\ndone\n"
// arrives in one read, this call gives "4000" and the next "done" without reading. A timeout or
// the end of the output gives "", and a partial line stays in m_pending.
std::string PeerProcess::ReadLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (auto nl = m_pending.find('\n'); nl != std::string::npos) {
            std::string line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_out, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
        char buffer[256];
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0) return "";
        m_pending.append(buffer, size_t(n));
    }
}

std::string PeerProcess::Result(int timeoutMs) {
    std::string line = ReadLine(timeoutMs);
    // A peer that has not answered in time is still waiting on its own, longer timeouts.
    if (line.empty()) kill(m_pid, SIGTERM);
    // Reaps the peer, whether it ended by itself or by the signal; the destructor then has only
    // the pipes left to close.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return line;
}

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding to port 0 makes the system pick a free port, so tests don't collide over fixed numbers.
// getsockname then overwrites the address with the real one, and port gets it in host byte order.
int BoundSocket(int type, int& port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

int RawListen(int& port) {
    const int fd = BoundSocket(SOCK_STREAM, port);
    // From here on the kernel completes connections by itself, so a client can be connected before
    // RawAccept is called.
    listen(fd, 5);
    return fd;
}

int RawConnect(int port, const std::string& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    // Replaces the loopback address that Loopback filled in; port and family stay.
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int RawAccept(int listener) {
    pollfd p{listener, POLLIN, 0};
    // accept4 would block without limit on this listener, so poll bounds the wait.
    if (poll(&p, 1, 5000) <= 0) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

sockaddr_in PeerAddress(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return a;
}

int RawUdp(int& port) {
    return BoundSocket(SOCK_DGRAM, port);
}

// Returns more than atLeast when more has already arrived, since each recv takes up to a full
// buffer, and less when the time runs out or the other side closes.
std::string RawReadAll(int fd, size_t atLeast, int timeoutMs) {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (data.size() < atLeast) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, size_t(n));
    }
    return data;
}

bool RawSeesClose(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char byte;
    // poll also wakes for a closed connection. recv then gives 0 for an orderly end or -1 for a
    // reset, and both count as closed; a data byte gives 1 and is consumed.
    return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

void RawWrite(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return, where SIGPIPE would end the test program.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

void RawSendTo(int fd, const std::string& address, int port, const std::string& bytes) {
    sockaddr_in to = Loopback(port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string ReachableIP(const CNetSocket& socket) {
    const std::string local = socket.LocalIP();
    return local == "0.0.0.0" ? "127.0.0.1" : local;
}

RefusingPort::RefusingPort() {
    fd_ = BoundSocket(SOCK_STREAM, port_);
}

RefusingPort::~RefusingPort() {
    close(fd_);
}

bool Pump(const std::function<bool()>& done, int timeoutMs) {
    return modNetSocket::PumpUntil(done, timeoutMs);
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: byte 0xAF gives digits 10 and 15, "af", while a negative char
    // would index before the table.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

} // namespace kurvo::nettest
