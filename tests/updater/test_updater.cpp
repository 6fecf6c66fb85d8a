// KurvoUpdater on folder fixtures: the built program, started the way Kurvo starts it.
#include "StandIn.h"
#include "TempFolder.h"
#include "UpdaterRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void Write(const fs::path& path, const std::string& bytes, unsigned mode) {
    WriteFile(path, bytes);
    fs::permissions(path, fs::perms(mode));
}

std::string StartRecord(const fs::path& folder, const std::vector<std::string>& arguments = {}) {
    std::string record = std::to_string(arguments.size()) + "\n";
    for (const auto& argument : arguments)
        record += argument + "\n";
    return record + folder.string() + "\n";
}

TEST(Updater, WithoutCopiesOnlyStartsKurvoInItsFolder) {
    TempFolder folder;
    PlaceStandIn(folder.Path() / "Kurvo.exe");
    Write(folder.Path() / "data.txt", "old", 0644);

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(WaitForStandIn(folder.Path()), StartRecord(folder.Path()));
    EXPECT_EQ(ReadFile(folder.Path() / "data.txt"), "old");
}

TEST(Updater, SwapsEveryCopyWithTheModeOfTheFileItReplaces) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe");
    // The new Kurvo.exe arrives as a download would: readable, not executable.
    fs::copy_file(f / "Kurvo.exe", f / "Kurvo.exe_u");
    fs::permissions(f / "Kurvo.exe_u", fs::perms(0644));
    WriteFile(f / "Kurvo.exe", "#!/bin/sh\necho old >old-ran.txt\n");
    fs::permissions(f / "Kurvo.exe", fs::perms(0755));
    Write(f / "private.dat", "old", 0600);
    Write(f / "private.dat_u", "new private", 0644);
    Write(f / "added.dat_u", "added", 0640);

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f)) << "the new Kurvo.exe is the one started";
    EXPECT_FALSE(fs::exists(f / "old-ran.txt"));
    EXPECT_EQ(Mode(f / "Kurvo.exe"), 0755u);
    EXPECT_EQ(ReadFile(f / "private.dat"), "new private");
    EXPECT_EQ(Mode(f / "private.dat"), 0600u);
    EXPECT_EQ(ReadFile(f / "added.dat"), "added");
    EXPECT_EQ(Mode(f / "added.dat"), 0640u);
    EXPECT_EQ(FileNames(f),
              (std::set<std::string>{"Kurvo.exe", "private.dat", "added.dat", "started.txt"}));
}

TEST(Updater, ANewMainProgramGetsItsRunBits) {
    TempFolder folder;
    PlaceStandIn(folder.Path() / "Kurvo.exe_u");
    fs::permissions(folder.Path() / "Kurvo.exe_u", fs::perms(0644));

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(Mode(folder.Path() / "Kurvo.exe"), 0755u);
    EXPECT_EQ(WaitForStandIn(folder.Path()), StartRecord(folder.Path()));
}

TEST(Updater, LeavesNamesTheDownloadRefusesAlone) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe");
    const std::vector<std::string> refused = {"_u",     "._u",         ".._u",
                                              "a\\b_u", "tab\there_u", "bell\x07_u"};
    for (const auto& name : refused)
        Write(f / name, "copy", 0644);
    fs::create_directory(f / "folder_u");

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    WaitForStandIn(f);
    std::set<std::string> expected(refused.begin(), refused.end());
    expected.insert({"Kurvo.exe", "folder_u", "started.txt"});
    EXPECT_EQ(FileNames(f), expected);
}

// Kurvo is still ending when it starts the updater: the Kurvo.exe of these tests is a shell
// that starts the updater and runs on for a while; its copy is the stand-in.
TEST(Updater, WaitsForTheKurvoThatStartedItToEnd) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe_u");
    Write(f / "data.txt_u", "new", 0644);

    const auto start = std::chrono::steady_clock::now();
    const pid_t kurvo = StartFromRunningKurvo(f, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const bool swappedEarly = fs::exists(f / "data.txt");
    const std::string started = WaitForStandIn(f, 10000);
    const auto took = std::chrono::steady_clock::now() - start;
    KillGroup(kurvo);

    EXPECT_FALSE(swappedEarly) << "swapped while Kurvo still ran";
    EXPECT_EQ(started, StartRecord(f)) << "the new Kurvo.exe is the one started";
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_EQ(ReadFile(f / "data.txt"), "new");
}

TEST(Updater, AKurvoThatNeverEndsDelaysTheSwapOnlyForTheBound) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe_u");

    const auto start = std::chrono::steady_clock::now();
    const pid_t kurvo = StartFromRunningKurvo(f, 60000);
    const std::string started = WaitForStandIn(f, 20000);
    const auto took = std::chrono::steady_clock::now() - start;
    KillGroup(kurvo);

    EXPECT_EQ(started, StartRecord(f));
    EXPECT_GE(took, std::chrono::milliseconds(9500));
    EXPECT_LT(took, std::chrono::milliseconds(15000));
}

// A target no rename or deletion can replace: a directory in its place, and an immutable file
// where this file system and the test's rights allow one.
TEST(Updater, GivesUpATargetThatCannotBeReplacedAndSwapsTheOthers) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe");
    fs::create_directories(f / "blocked" / "inside");
    Write(f / "blocked_u", "new", 0644);
    Write(f / "stuck.dat", "old", 0644);
    Write(f / "stuck.dat_u", "new", 0644);
    const bool immutable =
        std::system(("chattr +i '" + (f / "stuck.dat").string() + "' 2>/dev/null").c_str()) == 0;
    Write(f / "other.dat_u", "other", 0644);

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});
    if (immutable) std::system(("chattr -i '" + (f / "stuck.dat").string() + "'").c_str());

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_GE(run.Took.count(), (immutable ? 2 : 1) * 3000 - 100) << "retried for the bound";
    EXPECT_LT(run.Took.count(), (immutable ? 2 : 1) * 3000 + 3000) << "and then given up";
    EXPECT_TRUE(fs::is_directory(f / "blocked" / "inside"));
    EXPECT_EQ(ReadFile(f / "blocked_u"), "new");
    EXPECT_EQ(ReadFile(f / "other.dat"), "other");
    EXPECT_NE(run.Errors.find("blocked_u"), std::string::npos) << run.Errors;
    if (immutable) {
        EXPECT_EQ(ReadFile(f / "stuck.dat"), "old");
        EXPECT_EQ(ReadFile(f / "stuck.dat_u"), "new");
    } else {
        EXPECT_EQ(ReadFile(f / "stuck.dat"), "new");
    }
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
}

TEST(Updater, TakesAFolderWithSpacesWhole) {
    TempFolder base;
    const fs::path f = base.Path() / "my  program folder";
    fs::create_directory(f);
    PlaceStandIn(f / "Kurvo.exe");
    Write(f / "data.txt_u", "new", 0644);

    const UpdaterRun run = RunUpdater({f.string() + "/"});

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(ReadFile(f / "data.txt"), "new");
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
}

TEST(Updater, WithoutArgumentUsesItsOwnFolder) {
    TempFolder folder;
    const fs::path f = folder.Path();
    fs::copy_file(KURVO_UPDATER_EXE, f / "KurvoUpdater.exe");
    PlaceStandIn(f / "Kurvo.exe");
    Write(f / "data.txt_u", "new", 0644);

    const UpdaterRun run = RunUpdater({}, (f / "KurvoUpdater.exe").string());

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(ReadFile(f / "data.txt"), "new");
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
}

TEST(Updater, AMissingKurvoIsReportedWithExitStatusOne) {
    TempFolder folder;
    Write(folder.Path() / "data.txt_u", "new", 0644);

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Errors.find("Kurvo.exe: 2 - No such file or directory"), std::string::npos)
        << run.Errors;
    EXPECT_EQ(ReadFile(folder.Path() / "data.txt"), "new");
}

} // namespace
} // namespace kurvo::test
