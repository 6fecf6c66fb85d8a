// tests/support/cups-private.sh told to listen where another program takes connections and
// never answers: the script must give up by itself and say why, instead of holding the test run,
// and its stop must leave nothing behind.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 that is never accepted from: connections complete in the
// backlog and no byte ever comes back.
class SilentScheduler {
  public:
    SilentScheduler() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 64) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        port_ = ntohs(address.sin_port);
    }
    ~SilentScheduler() { close(fd_); }
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

struct Outcome {
    bool ended = false;
    int exitCode = -1;
    std::chrono::steady_clock::duration took{};
    std::string errors;
};

std::string Script() {
    const char* support = std::getenv("KURVO_TEST_SUPPORT");
    return std::string(support ? support : "tests/support") + "/cups-private.sh";
}

Outcome RunScript(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    const std::string script = Script();
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("kurvo-cups-private-" + std::to_string(getpid()));
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>("bash"), const_cast<char*>(script.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp("bash", argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    while (std::chrono::steady_clock::now() - start < limit) {
        if (waitpid(child, &status, WNOHANG) == child) {
            outcome.ended = true;
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    outcome.took = std::chrono::steady_clock::now() - start;
    if (!outcome.ended) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
    std::ostringstream text;
    text << std::ifstream(log).rdbuf();
    outcome.errors = text.str();
    std::filesystem::remove(log);
    return outcome;
}

TEST(PrivateScheduler, GivesUpOnAnAddressWhereNothingAnswersAndSaysWhy) {
    SilentScheduler scheduler;
    const std::string address = "127.0.0.1:" + std::to_string(scheduler.Port());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kurvo-cups-silent-" + std::to_string(getpid()));
    const Outcome outcome = RunScript({"start", folder.string(), address}, 60s);
    ASSERT_TRUE(outcome.ended) << "still waiting after 60 s; it said: " << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 77) << outcome.errors;
    std::ifstream reason(folder / "unavailable");
    std::string why;
    std::getline(reason, why);
    if (geteuid() != 0) {
        EXPECT_NE(why.find("not root"), std::string::npos) << outcome.errors;
    } else {
        EXPECT_LT(outcome.took, 40s);
        EXPECT_EQ(why.rfind("cupsd on " + address, 0), 0u) << outcome.errors;
    }

    const Outcome stopped = RunScript({"stop", folder.string()}, 60s);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.errors;
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
