#pragma once
// A child process that serves on 127.0.0.1 and prints its port on the first line of stdout,
// as the Python servers of the tests do.
#include <string>
#include <sys/types.h>
#include <vector>

namespace kurvo::test {

// Starts the program with the arguments and reads the port from its first stdout line,
// waiting at most timeoutMs; throws std::runtime_error when none comes. The child ends when
// the object goes: its stdin is closed and it is terminated.
class PortPrintingProcess {
  public:
    PortPrintingProcess(const std::vector<std::string>& argv, int timeoutMs);
    ~PortPrintingProcess();
    PortPrintingProcess(const PortPrintingProcess&) = delete;
    PortPrintingProcess& operator=(const PortPrintingProcess&) = delete;

    int Port() const { return m_port; }

  private:
    void Stop();

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

} // namespace kurvo::test
