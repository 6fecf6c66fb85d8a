#pragma once
// The update from end to end with the real programs: a copy of the built program folder (with
// a blank in its name), the update server on 127.0.0.1, and kurvo-update-driver, the main
// window with Kurvo.exe's own signal handling and a scripted user, which downloads a version
// and ends; the updater it writes out swaps the files in and starts the new Kurvo.exe (a
// stand-in that records its start).
#include "RunCli.h"
#include "TempFolder.h"
#include "UpdateServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace kurvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// environment: NAME=VALUE texts that take the place of the test's own of those names.
inline pid_t Start(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment = {}) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view own(*variable);
        bool replaced = false;
        for (const auto& added : environment)
            replaced = replaced || own.starts_with(added.substr(0, added.find('=') + 1));
        if (!replaced) env.push_back(*variable);
    }
    for (const auto& added : environment)
        env.push_back(const_cast<char*>(added.c_str()));
    env.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return -1;
    return pid;
}

// The exit status, or -1 when the process had to be killed after the time limit.
inline int WaitForExit(pid_t pid, std::chrono::seconds limit) {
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

inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

inline constexpr const char* kAnswered =
    "Login Success!|64|Login Successful, starting AutoUpdate!\n"
    "Update|64|There is a newer version available on the server.\r\n"
    "It is recommended that You download the new version!\n";

class UpdateEndToEnd : public ::testing::Test {
  protected:
    UpdateEndToEnd() {
        fs::create_directory(folder);
        for (const char* program : {"Kurvo.exe", "kurvo-cli"})
            fs::copy_file(bin / program, folder / program);
        WriteFile(folder / "Readme.txt", "the old readme");
        server.Answer("checkuser.asp", "User logged in successfully!\n");
    }

    // Version `version` on the server: its files as given, listed in that order.
    void Offer(const std::string& version,
               const std::vector<std::pair<std::string, std::string>>& files) const {
        server.Answer("newver.asp", "|" + version + "|");
        std::string list;
        for (const auto& [name, bytes] : files) {
            list += (list.empty() ? "" : "<$>") + name;
            server.Answer(version + "/" + name + ".bin", bytes);
        }
        server.Answer(version + "/about.asp", " <@><@><!>Kurvo " + version + "<!>" + list);
    }

    // Starts the driver on the folder, with environment added to the test's own.
    pid_t StartUpdate(const std::optional<std::string>& publicKey = std::nullopt,
                      const std::vector<std::string>& environment = {}) const {
        std::vector<std::string> argv{(bin / "kurvo-update-driver").string(),
                                      folder.string() + "/",
                                      (base.Path() / "messages.txt").string(),
                                      "--url",
                                      server.BaseURL(),
                                      "--memory",
                                      (base.Path() / "memory.txt").string()};
        if (publicKey) argv.insert(argv.end(), {"--key", *publicKey});
        return Start(argv, environment);
    }
    // The driver's exit status.
    int Update(const std::optional<std::string>& publicKey = std::nullopt) const {
        const pid_t driver = StartUpdate(publicKey);
        return driver > 0 ? WaitForExit(driver, 60s) : -1;
    }
    std::string Messages() const { return ReadFile(base.Path() / "messages.txt"); }
    // The driver's peak resident size in kB when idle and at the end.
    std::pair<long, long> Memory() const {
        const std::string text = ReadFile(base.Path() / "memory.txt");
        long idle = 0, peak = 0;
        std::sscanf(text.c_str(), "idle %ld\npeak %ld", &idle, &peak);
        return {idle, peak};
    }

    // The files are swapped in and the new Kurvo.exe (the stand-in) started from the program
    // folder; the real program's next start there deletes the updater's file.
    void ExpectSwappedInAndCleanedUp(const std::string& readme = "the new readme") const {
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / "started.txt"); }, 20s))
            << "the new Kurvo.exe was not started";
        EXPECT_EQ(ReadFile(folder / "started.txt"), "0\n" + folder.string() + "\n");
        EXPECT_EQ(ReadFile(folder / "Readme.txt"), readme);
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

} // namespace kurvo::test
