#pragma once
// The servers the downloader tests talk to, all on 127.0.0.1 and ephemeral ports: the Python
// HTTP server (a PortPrintingProcess), and a raw listener that answers each connection with
// scripted bytes, pauses and a close.
#include "PortPrintingProcess.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kurvo::test {

// Answers every connection: reads the request up to its blank line (at most two seconds),
// then for each step sends its bytes and waits its pause, then closes (or resets).
class RawServer {
  public:
    struct Step {
        std::string Bytes;
        int PauseMs = 0;
        // Abort the connection (RST) after this step instead of going on.
        bool Reset = false;
    };
    explicit RawServer(std::vector<Step> script);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const { return m_port; }
    // What each connection sent before the answer, in the order of the connections.
    std::vector<std::string> Requests() const;

  private:
    void Serve();
    void Answer(int connection);
    bool Wait(int ms) const; // false when the server is stopping

    std::vector<Step> m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A port on 127.0.0.1 that refuses connections: its socket stays bound and never listens, so
// no other program of a parallel test run can take the port.
int ClosedPort();

// True when another opener holds the file's exclusive lock, as a running transfer does.
bool LockedByAnother(const std::filesystem::path& path);

} // namespace kurvo::test
