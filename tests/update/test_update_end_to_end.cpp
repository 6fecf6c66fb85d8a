// An update from end to end with the real programs: the main window (played by the driver)
// downloads version 1.0.1 from the update server on 127.0.0.1 and ends; the updater it writes
// out swaps the files in and starts the new Kurvo.exe (a stand-in that records its start); a
// second start of the real Kurvo.exe deletes the updater's file. With the publisher's key, a
// version published with kurvo-cli goes the same way, and one file signed by another key stops
// the update before anything is swapped in.
#include "RunCli.h"
#include "TempFolder.h"
#include "UpdateServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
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

// A copy of the built program folder (with a blank in its name), an update server that
// offers 1.0.1 of Kurvo.exe (the stand-in) and Readme.txt, and the driver that plays the user.
class UpdateEndToEnd : public ::testing::Test {
  protected:
    UpdateEndToEnd() {
        fs::create_directory(folder);
        for (const char* program : {"Kurvo.exe", "kurvo-cli"})
            fs::copy_file(bin / program, folder / program);
        WriteFile(folder / "Readme.txt", "the old readme");
        server.Answer("checkuser.asp", "User logged in successfully!\n");
    }

    // The driver's exit status.
    int Update(const std::optional<std::string>& publicKey = std::nullopt) {
        std::vector<std::string> argv{(bin / "kurvo-update-driver").string(), folder.string() + "/",
                                      (base.Path() / "messages.txt").string(), server.BaseURL()};
        if (publicKey) argv.push_back(*publicKey);
        const pid_t driver = Start(argv);
        return driver > 0 ? WaitForExit(driver, 60s) : -1;
    }
    std::string Messages() const { return ReadFile(base.Path() / "messages.txt"); }

    // The files are swapped in and the new Kurvo.exe started from the program folder; the real
    // program's next start there deletes the updater's file.
    void ExpectSwappedInAndCleanedUp() const {
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / "started.txt"); }, 20s))
            << "the new Kurvo.exe was not started";
        EXPECT_EQ(ReadFile(folder / "started.txt"), "0\n" + folder.string() + "\n");
        EXPECT_EQ(ReadFile(folder / "Readme.txt"), "the new readme");
        EXPECT_EQ(ReadFile(folder / "Kurvo.exe"), ReadFile(standIn));
        EXPECT_EQ(FileNames(folder),
                  (std::set<std::string>{"Config.XML", "Kurvo.exe", "KurvoUpdater.exe",
                                         "Readme.txt", "kurvo-cli", "started.txt"}));

        fs::copy_file(bin / "Kurvo.exe", folder / "Kurvo.exe",
                      fs::copy_options::overwrite_existing);
        const pid_t kurvo = Start({(folder / "Kurvo.exe").string()});
        ASSERT_GT(kurvo, 0);
        EXPECT_TRUE(WaitUntil([&] { return !fs::exists(folder / "KurvoUpdater.exe"); }, 20s));
        kill(kurvo, SIGTERM);
        waitpid(kurvo, nullptr, 0);
    }

    const fs::path bin = std::getenv("KURVO_BIN_DIR");
    const fs::path standIn = fs::path(std::getenv("KURVO_TEST_SUPPORT")) / "kurvo-standin.sh";
    TempFolder base;
    const fs::path folder = base.Path() / "Kurvo program";
    UpdateServer server;
};

constexpr const char* kAnswered = "Login Success!|64|Login Successful, starting AutoUpdate!\n"
                                  "Update|64|There is a newer version available on the server.\r\n"
                                  "It is recommended that You download the new version!\n";

TEST_F(UpdateEndToEnd, TheNewVersionIsSwappedInAndStartedAndTheNextStartCleansUp) {
    server.Answer("newver.asp", "|1.0.1|");
    server.Answer("1.0.1/about.asp",
                  " <@><@><!>Kurvo 1.0.1 reads better.<!>Kurvo.exe<$>Readme.txt");
    server.Answer("1.0.1/Kurvo.exe.bin", ReadFile(standIn));
    server.Answer("1.0.1/Readme.txt.bin", "the new readme");

    ASSERT_EQ(Update(), 0) << Messages();
    EXPECT_EQ(Messages(), kAnswered);
    EXPECT_EQ(server.RequestLines(),
              (std::vector<std::string>{
                  "GET /kurvo/checkuser.asp?UserName=kurvo&UserPass=secret HTTP/1.0",
                  "GET /kurvo/newver.asp HTTP/1.0", "GET /kurvo/1.0.1/about.asp HTTP/1.0",
                  "GET /kurvo/1.0.1/Kurvo.exe.bin HTTP/1.0",
                  "GET /kurvo/1.0.1/Readme.txt.bin HTTP/1.0"}));
    ExpectSwappedInAndCleanedUp();
}

// The publisher's side with kurvo-cli: a key pair, and version 1.0.1 published from a release
// folder straight into the update server's folder.
class SignedUpdateEndToEnd : public UpdateEndToEnd {
  protected:
    SignedUpdateEndToEnd() {
        const fs::path release = base.Path() / "release";
        fs::create_directory(release);
        fs::copy_file(standIn, release / "Kurvo.exe");
        WriteFile(release / "Readme.txt", "the new readme");
        publicKey = CliKeygen(Secret("publisher.key"));
        const CliRun run = RunCli({"publish", Secret("publisher.key"), "1.0.1", release.string(),
                                   server.Answers().string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
    }
    std::string Secret(const char* name) const { return (base.Path() / name).string(); }
    std::string publicKey;
};

TEST_F(SignedUpdateEndToEnd, AVersionSignedByItsPublisherIsSwappedIn) {
    ASSERT_EQ(Update(publicKey), 0) << Messages();
    EXPECT_EQ(Messages(), kAnswered);
    ExpectSwappedInAndCleanedUp();
}

TEST_F(SignedUpdateEndToEnd, OneFileSignedByAnotherKeyLeavesEveryOldFileAndStartsNoUpdater) {
    CliKeygen(Secret("stranger.key"));
    const std::string served = (server.Answers() / "1.0.1" / "Readme.txt.bin").string();
    const CliRun resign = RunCli({"sign", Secret("stranger.key"), "1.0.1", "Readme.txt", served});
    ASSERT_EQ(resign.ExitCode, 0) << resign.Err;
    server.Answer("1.0.1/Readme.txt.sig", resign.Out);
    const std::string oldProgram = ReadFile(folder / "Kurvo.exe");

    EXPECT_EQ(Update(publicKey), 3) << "no update ready";

    EXPECT_EQ(Messages(), std::string(kAnswered) +
                              "Update Error!|16|The file 'Readme.txt' of version 1.0.1 is not "
                              "signed by the publisher of Kurvo.\n");
    EXPECT_EQ(ReadFile(folder / "Readme.txt"), "the old readme");
    EXPECT_TRUE(ReadFile(folder / "Kurvo.exe") == oldProgram);
    EXPECT_FALSE(fs::exists(folder / "KurvoUpdater.exe")) << "no updater written out";
    EXPECT_FALSE(fs::exists(folder / "Readme.txt_u"));
}

} // namespace
} // namespace kurvo::test
