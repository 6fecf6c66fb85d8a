#pragma once
// Shared pieces of the socket tests: an event recorder, a peer process, raw POSIX peers on
// 127.0.0.1 and a bounded pump.
#include "net/CNetSocket.h"
#include "net/modNetSocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <functional>
#include <string>
#include <vector>

namespace kurvo::nettest {

// Every socket test ends with nothing left behind: no object alive, and no socket, look-up or
// accepted connection in the registry.
class NetTest : public ::testing::Test {
  protected:
    void TearDown() override;
};

// Records every event as a line ("Connect", "DataArrival 10", "Error 10061 <text> <source>")
// and the object's state when it came; hooks let a test act inside an event.
struct Recorder : CNetSocketEvents {
    std::shared_ptr<CNetSocket> Socket;
    std::vector<std::string> Log;
    std::vector<int32_t> States;
    std::string Received;    // what OnData's default takes with GetData
    std::string ErrorExtras; // the last Error's sCode|HelpFile|HelpContext|CancelDisplay
    bool TakeData = true;
    bool ShowBox = false;
    std::function<void()> OnConnect, OnClose, OnComplete, OnError;
    std::function<void(int32_t)> OnData, OnRequest;

    explicit Recorder(std::shared_ptr<CNetSocket> socket = CNetSocket::Create());
    void CloseSck() override;
    void Connect() override;
    void ConnectionRequest(int32_t requestID) override;
    void DataArrival(int32_t bytesTotal) override;
    void Error(int32_t number, std::string& description, int32_t sCode, const std::string& source,
               const std::string& helpFile, int32_t helpContext, bool& cancelDisplay) override;
    void SendComplete() override;
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining) override;
    bool Saw(const std::string& line) const;

  private:
    void Note(std::string line);
};

// A peer script (tests/net/peer.py) in its own process; Port() is where it listens.
class PeerProcess {
  public:
    explicit PeerProcess(const std::vector<std::string>& args);
    ~PeerProcess();
    int Port() const { return m_port; }
    // Lets a peer that waits for the test's go-ahead carry on.
    void GoAhead();
    // The peer's last line, once it has ended (bounded wait); "" when it did not.
    std::string Result(int timeoutMs = 5000);

  private:
    std::string ReadLine(int timeoutMs);
    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_pending;
};

// Raw blocking POSIX peers on 127.0.0.1.
int RawListen(int& port);
int RawConnect(int port, const std::string& address = "127.0.0.1");
int RawAccept(int listener); // waits at most a few seconds; -1 when nothing came
// The address of the other end of a connected socket.
sockaddr_in PeerAddress(int fd);
int RawUdp(int& port);
std::string RawReadAll(int fd, size_t atLeast, int timeoutMs = 5000);
// True when the other side closes the connection within timeoutMs, with no byte before it.
bool RawSeesClose(int fd, int timeoutMs = 2000);
void RawWrite(int fd, const std::string& bytes);
// Sends one datagram from fd to address:port.
void RawSendTo(int fd, const std::string& address, int port, const std::string& bytes);
// A port on 127.0.0.1 that refuses connections while the object lives: its socket is bound
// and never listens, so no other socket, of this process or another, can take the port.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};
// The address a peer on this machine reaches a bound socket at: the one it reports, or
// 127.0.0.1 for a socket bound to every address.
std::string ReachableIP(const CNetSocket& socket);
// A host name that does not resolve; the resolver refuses it (an empty label) without asking
// any name server.
inline constexpr const char* kNoSuchHost = "nohost..invalid";

bool Pump(const std::function<bool()>& done, int timeoutMs = 5000);
std::string Hex(const std::string& bytes);

// The error that f raises, or number 0 "nothing raised".
template <class F> VbError Raised(F&& f) {
    try {
        f();
    } catch (const VbError& e) {
        return e;
    }
    return VbError(0, "", "nothing raised");
}

} // namespace kurvo::nettest
