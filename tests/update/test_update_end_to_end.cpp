// An update from end to end with the real programs: the main window (played by the driver)
// downloads version 1.0.1 from the update server on 127.0.0.1 and ends; the updater it writes
// out swaps the files in and starts the new Kurvo.exe (a stand-in that records its start); a
// second start of the real Kurvo.exe deletes the updater's file.
#include "TempFolder.h"
#include "UpdateServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

// The exit status, or -1 when the process had to be killed after the time limit.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(UpdateEndToEnd, TheNewVersionIsSwappedInAndStartedAndTheNextStartCleansUp) {
    const fs::path bin = std::getenv("KURVO_BIN_DIR");
    const fs::path standIn = fs::path(std::getenv("KURVO_TEST_SUPPORT")) / "kurvo-standin.sh";
    TempFolder base;
    const fs::path folder = base.Path() / "Kurvo program";
    fs::create_directory(folder);
    for (const char* program : {"Kurvo.exe", "kurvo-cli"})
        fs::copy_file(bin / program, folder / program);
    WriteFile(folder / "Readme.txt", "the old readme");

    UpdateServer server;
    server.Answer("checkuser.asp", "User logged in successfully!\n");
    server.Answer("newver.asp", "|1.0.1|");
    server.Answer("1.0.1/about.asp",
                  " <@><@><!>Kurvo 1.0.1 reads better.<!>Kurvo.exe<$>Readme.txt");
    server.Answer("1.0.1/Kurvo.exe.bin", ReadFile(standIn));
    server.Answer("1.0.1/Readme.txt.bin", "the new readme");

    const pid_t driver = Start({(bin / "kurvo-update-driver").string(), folder.string() + "/",
                                server.BaseURL(), (base.Path() / "messages.txt").string()});
    ASSERT_GT(driver, 0);
    ASSERT_EQ(WaitForExit(driver, 60s), 0) << ReadFile(base.Path() / "messages.txt");
    EXPECT_EQ(ReadFile(base.Path() / "messages.txt"),
              "Login Success!|64|Login Successful, starting AutoUpdate!\n"
              "Update|64|There is a newer version available on the server.\r\n"
              "It is recommended that You download the new version!\n");
    EXPECT_EQ(server.RequestLines(),
              (std::vector<std::string>{
                  "GET /kurvo/checkuser.asp?UserName=kurvo&UserPass=secret HTTP/1.0",
                  "GET /kurvo/newver.asp HTTP/1.0", "GET /kurvo/1.0.1/about.asp HTTP/1.0",
                  "GET /kurvo/1.0.1/Kurvo.exe.bin HTTP/1.0",
                  "GET /kurvo/1.0.1/Readme.txt.bin HTTP/1.0"}));

    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / "started.txt"); }, 20s))
        << "the new Kurvo.exe was not started";
    EXPECT_EQ(ReadFile(folder / "started.txt"), "0\n" + folder.string() + "\n");
    EXPECT_EQ(ReadFile(folder / "Readme.txt"), "the new readme");
    EXPECT_EQ(ReadFile(folder / "Kurvo.exe"), ReadFile(standIn));
    EXPECT_EQ(FileNames(folder),
              (std::set<std::string>{"Config.XML", "Kurvo.exe", "KurvoUpdater.exe", "Readme.txt",
                                     "kurvo-cli", "started.txt"}));

    // The real program once more in that folder: its start-up deletes the updater's file.
    fs::copy_file(bin / "Kurvo.exe", folder / "Kurvo.exe", fs::copy_options::overwrite_existing);
    const pid_t kurvo = Start({(folder / "Kurvo.exe").string()});
    ASSERT_GT(kurvo, 0);
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(folder / "KurvoUpdater.exe"); }, 20s));
    kill(kurvo, SIGTERM);
    waitpid(kurvo, nullptr, 0);
}

} // namespace
} // namespace kurvo::test
