// Kurvo.exe as a process: how it ends on a signal, and the size hints a window manager reads.
#include "StagedUpdate.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kurvo {
namespace {

using namespace std::chrono_literals;

// A child process, killed and reaped when it is still running at the end.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          int keepFd = -1) {
        pid_ = fork();
        if (pid_ != 0) return;
        for (const std::string& assignment : env)
            putenv(const_cast<char*>(assignment.c_str()));
        if (keepFd < 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // The wait status once the child has ended within the time, or nothing.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit;
             !status_ && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(10ms)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; !condition();
         std::this_thread::sleep_for(20ms))
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

// Whether the process has a handler for the signal, as the kernel reports it.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// A user's settings a run takes long on, cut short at any moment: thirteen slots on a wide
// field.
std::string WideConfig() {
    std::string slots;
    for (int i = 0; i < 13; ++i)
        slots += "<Formula><FormulaText>Sin(X)*Cos(X/3)+Sqr(Abs(X))/100</FormulaText>"
                 "<FormulaColor>255</FormulaColor><FormulaChecked>1</FormulaChecked></Formula>";
    return "<Kurvo><FormulaConfig>" + slots +
           "</FormulaConfig><FieldConfig><MinX>-30000</MinX><MinY>-10</MinY>"
           "<MaxX>30000</MaxX><MaxY>10</MaxY></FieldConfig></Kurvo>";
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("KURVO_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "run through ctest, which names the program folder";
        // A copy of its own, so that the Config.XML it writes beside itself lands here.
        std::filesystem::copy_file(std::filesystem::path(bin) / "Kurvo.exe", exe_);
    }
    test::TempFolder temp_;
    const std::filesystem::path exe_ = temp_.Path() / "Kurvo.exe";
    const std::filesystem::path config_ = temp_.Path() / "Config.XML";
};

TEST_F(Program, EndingSignalsRunTheExitSequence) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        std::filesystem::remove(config_);
        Child kurvo({exe_.string()}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(WaitFor([&] { return Catches(kurvo.Pid(), signal); }, 20s)) << signal;
        kill(kurvo.Pid(), signal);
        const auto status = kurvo.Wait(20s);
        ASSERT_TRUE(status) << "still running after signal " << signal;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << signal;
        EXPECT_NE(test::ReadFile(config_).find("<MinX>-10</MinX>"), std::string::npos) << signal;
    }
}

TEST_F(Program, ASecondSignalBeforeTheExitSequenceIsDoneEndsAtOnce) {
    Child kurvo({exe_.string()}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(WaitFor([&] { return Catches(kurvo.Pid(), SIGHUP); }, 20s));
    // Two kinds, so that the second is not merged into the first while both are pending; the
    // event loop takes the first long after the second has arrived. Pending signals arrive
    // lowest number first, so either may be the second.
    kill(kurvo.Pid(), SIGTERM);
    kill(kurvo.Pid(), SIGHUP);
    const auto status = kurvo.Wait(20s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status)) << "status " << *status;
    EXPECT_TRUE(WTERMSIG(*status) == SIGHUP || WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_FALSE(std::filesystem::exists(config_)) << "ended before the exit sequence wrote";
}

// Start-up's own message box runs an event loop before the program's: an install left half
// done whose updater cannot be written is reported there. A signal from the moment it is
// caught until the box closes is answered inside that box, and still ends the program after
// its exit sequence.
TEST_F(Program, AnEndingSignalDuringAStartUpMessageEndsTheProgram) {
    test::StageUpdate(temp_.Path(), {{"Readme.txt", "the new readme"}});
    test::WriteFile(temp_.Path() / kInstallMarkerFileName, "");
    std::filesystem::create_directory(temp_.Path() / "KurvoUpdater.exe");
    test::WriteFile(config_, WideConfig());
    Child kurvo({exe_.string()}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(WaitFor([&] { return Catches(kurvo.Pid(), SIGTERM); }, 20s));
    kill(kurvo.Pid(), SIGTERM);
    const auto status = kurvo.Wait(10s);
    ASSERT_TRUE(status) << "still running after the signal";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // The settings start-up read, not the defaults it began with.
    EXPECT_EQ(test::ReadFile(config_), WideConfig());
}

// The display number an Xvfb started with -displayfd writes once it accepts clients.
std::string ReadDisplay(int fd) {
    std::string number;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        number += c;
    return number.empty() ? number : ":" + number;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null").c_str()) == 0;
}

// An X server of the test's own, for as long as the object lives.
class XServer {
  public:
    XServer() : fds_(Pipe()), xvfb_(Command(fds_[1]), {}, fds_[1]) {
        close(fds_[1]);
        display_ = ReadDisplay(fds_[0]);
        close(fds_[0]);
    }
    // Empty when the server did not start.
    const std::string& Display() const { return display_; }

  private:
    static std::array<int, 2> Pipe() {
        std::array<int, 2> fds{-1, -1};
        if (pipe(fds.data()) != 0) ADD_FAILURE() << "pipe";
        return fds;
    }
    static std::vector<std::string> Command(int fd) {
        return {"Xvfb",    "-displayfd", std::to_string(fd), "-nolisten", "tcp",
                "-screen", "0",          "1024x768x24",      "-dpi",      "96"};
    }
    std::array<int, 2> fds_;
    Child xvfb_;
    std::string display_;
};

TEST_F(Program, WindowManagersAreToldTheSizeIsFixed) {
    if (!OnPath("Xvfb") || !OnPath("xprop") || !OnPath("xwininfo"))
        GTEST_SKIP() << "needs Xvfb, xprop and xwininfo (packages xvfb, x11-utils)";
    const XServer server;
    const std::string& display = server.Display();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    const std::filesystem::path log = temp_.Path() / "kurvo.log";
    Child kurvo({"sh", "-c", "exec \"$0\" 2>\"$1\"", exe_.string(), log.string()},
                {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
    // The top-level window of the program's class; Qt's own helper windows share its title.
    const std::regex window("(0x[0-9a-f]+) \"Kurvo\": \\(\"Kurvo.exe\" \"Kurvo\"\\)");
    const std::regex size("program specified (minimum|maximum) size: (\\d+) by (\\d+)");
    std::string hints;
    std::smatch minimum, maximum;
    std::string rest;
    const auto readHints = [&] {
        if (!std::regex_search(hints, minimum, size) || minimum[1] != "minimum") return false;
        rest = minimum.suffix();
        return std::regex_search(rest, maximum, size) && maximum[1] == "maximum";
    };
    // Qt may send the minimum and the maximum in separate updates, so a look between the two
    // sees them differ; the window counts as fixed once both hints say the same size.
    WaitFor(
        [&] {
            std::smatch id;
            const std::string tree = Output("xwininfo -display " + display + " -root -tree");
            if (!std::regex_search(tree, id, window)) return false;
            hints = Output("xprop -display " + display + " -id " + id[1].str() +
                           " WM_NORMAL_HINTS 2>&1");
            return readHints() && minimum[2] == maximum[2] && minimum[3] == maximum[3];
        },
        30s);
    ASSERT_TRUE(readHints()) << hints << test::ReadFile(log);
    EXPECT_EQ(minimum[2], maximum[2]);
    EXPECT_EQ(minimum[3], maximum[3]);
    EXPECT_EQ(minimum[2], "346") << "the field and status line's designed width";
    kill(kurvo.Pid(), SIGTERM);
    EXPECT_TRUE(kurvo.Wait(20s));
}

// A log-out can come at any moment: in the middle of a drawing run, with a dialog open, or
// while the window waits. Each time the program writes Config.XML whole and ends, in bounded
// time, as its Exit command does. The keys come through a real X server, as a person's would.
TEST_F(Program, EndingSignalsEndTheProgramAtAnyMoment) {
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (packages xvfb, xdotool)";
    const XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string display = "DISPLAY=" + server.Display();
    const std::string config = WideConfig();
    struct Moment {
        const char* what;
        const char* keys; // typed into the main window before the signal
        std::chrono::milliseconds after;
        int signal;
    };
    const Moment moments[] = {
        {"at the start of a drawing run", "ctrl+d", 50ms, SIGTERM},
        {"in the middle of a drawing run", "ctrl+d", 700ms, SIGHUP},
        {"with Draw Field Properties open", "alt+p Return", 500ms, SIGTERM},
        {"while idle", "", 300ms, SIGTERM},
    };
    for (const Moment& moment : moments) {
        test::WriteFile(config_, config);
        Child kurvo({exe_.string()}, {"QT_QPA_PLATFORM=xcb", display});
        ASSERT_TRUE(WaitFor([&] { return Catches(kurvo.Pid(), moment.signal); }, 20s));
        if (*moment.keys) {
            const std::string type =
                display + " sh -c 'w=$(xdotool search --sync --onlyvisible --pid " +
                std::to_string(kurvo.Pid()) +
                " --name Kurvo | head -1); xdotool windowfocus --sync $w key --delay 50 " +
                moment.keys + "'";
            ASSERT_EQ(std::system(type.c_str()), 0) << moment.what;
        }
        std::this_thread::sleep_for(moment.after);
        kill(kurvo.Pid(), moment.signal);
        const auto status = kurvo.Wait(10s);
        ASSERT_TRUE(status) << "still running after the signal " << moment.what;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << moment.what;
        const std::string written = test::ReadFile(config_);
        EXPECT_NE(written.find("<MinX>-30000</MinX>"), std::string::npos) << moment.what;
        EXPECT_TRUE(written.ends_with("</Kurvo>")) << moment.what << ": " << written;
    }
}

} // namespace
} // namespace kurvo
