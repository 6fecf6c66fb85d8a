// KurvoUpdater on folder fixtures: the built program, started the way Kurvo starts it, on the
// update a manifest names.
#include "StagedUpdate.h"
#include "StandIn.h"
#include "TempFolder.h"
#include "UpdaterRun.h"

#include <functional>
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

// Only a complete manifest's entries go in: a copy of a run that never finished, or one the
// manifest does not name, is left for start-up to delete.
TEST(Updater, SwapsInOnlyWhatACompleteManifestNames) {
    for (const bool manifest : {false, true}) {
        TempFolder folder;
        const fs::path f = folder.Path();
        PlaceStandIn(f / "Kurvo.exe");
        Write(f / "data.txt", "old", 0644);
        if (manifest) StageUpdate(f, {{"named.txt", "named"}});
        Write(f / "data.txt_u", "not named", 0644);

        const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

        EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
        EXPECT_EQ(run.Errors, "");
        EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
        EXPECT_EQ(ReadFile(f / "data.txt"), "old");
        std::set<std::string> expected{"Kurvo.exe", "data.txt", "data.txt_u", "started.txt"};
        if (manifest) expected.insert("named.txt");
        EXPECT_EQ(FileNames(f), expected) << "and the manifest is gone";
    }
}

TEST(Updater, SwapsEveryCopyWithTheModeOfTheFileItReplaces) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe");
    // The new Kurvo.exe arrives as a download would: readable, not executable.
    WriteFile(f / "Kurvo.exe", "#!/bin/sh\necho old >old-ran.txt\n");
    fs::permissions(f / "Kurvo.exe", fs::perms(0755));
    Write(f / "private.dat", "old", 0600);
    StageUpdate(f, {{"Kurvo.exe", StandInBytes()},
                    {"private.dat", "new private"},
                    {"added.dat", "added", 0640}});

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
    StageUpdate(folder.Path(), {{"Kurvo.exe", StandInBytes()}});

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(Mode(folder.Path() / "Kurvo.exe"), 0755u);
    EXPECT_EQ(WaitForStandIn(folder.Path()), StartRecord(folder.Path()));
}

// Each copy must be the manifest's file, checked before the first rename, so that no part of
// a version goes in without the rest: otherwise the update is given up whole.
TEST(Updater, GivesUpAnUpdateWhoseCopyIsNotItsFileBeforeSwappingAny) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"a copy cut short", [](const fs::path& f) { Write(f / "data.txt_u", "ne", 0644); }},
        {"other bytes of its size",
         [](const fs::path& f) { Write(f / "data.txt_u", "now", 0644); }},
        {"no copy", [](const fs::path& f) { fs::remove(f / "data.txt_u"); }},
        {"a link to the file",
         [](const fs::path& f) {
             Write(f / "elsewhere", "new", 0644);
             fs::remove(f / "data.txt_u");
             fs::create_symlink(f / "elsewhere", f / "data.txt_u");
         }},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path f = folder.Path();
        PlaceStandIn(f / "Kurvo.exe");
        Write(f / "data.txt", "old", 0644);
        StageUpdate(f, {{"first.txt", "first"}, {"data.txt", "new"}});
        Write(f / "elsewhere", "", 0644);
        c.spoil(f);

        const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

        EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
        EXPECT_NE(run.Errors.find("data.txt_u is not the file of the update to 1.0.1"),
                  std::string::npos)
            << c.what << ": " << run.Errors;
        EXPECT_EQ(WaitForStandIn(f), StartRecord(f)) << c.what;
        EXPECT_EQ(ReadFile(f / "data.txt"), "old") << c.what;
        EXPECT_EQ(FileNames(f),
                  (std::set<std::string>{"Kurvo.exe", "data.txt", "elsewhere", "started.txt"}))
            << c.what << ": no copy, no manifest, no marker";
    }
}

// Kurvo is still ending when it starts the updater: the Kurvo.exe of these tests is a shell
// that starts the updater and runs on for a while; its copy is the stand-in.
TEST(Updater, WaitsForTheKurvoThatStartedItToEnd) {
    TempFolder folder;
    const fs::path f = folder.Path();
    StageUpdate(f, {{"Kurvo.exe", StandInBytes()}, {"data.txt", "new"}});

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
    StageUpdate(f, {{"Kurvo.exe", StandInBytes()}});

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
// where this file system and the test's rights allow one. The update stays pending, its attempt
// counted, for the next run to try again.
TEST(Updater, GivesUpATargetThatCannotBeReplacedAndSwapsTheOthers) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe");
    fs::create_directories(f / "blocked" / "inside");
    Write(f / "stuck.dat", "old", 0644);
    StageUpdate(f, {{"blocked", "new"}, {"stuck.dat", "new"}, {"other.dat", "other"}});
    const bool immutable =
        std::system(("chattr +i '" + (f / "stuck.dat").string() + "' 2>/dev/null").c_str()) == 0;

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});
    if (immutable) std::system(("chattr -i '" + (f / "stuck.dat").string() + "'").c_str());

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_GE(run.Took.count(), (immutable ? 2 : 1) * 3000 - 100) << "retried for the bound";
    EXPECT_LT(run.Took.count(), (immutable ? 2 : 1) * 3000 + 3000) << "and then given up";
    EXPECT_TRUE(fs::is_directory(f / "blocked" / "inside"));
    EXPECT_EQ(ReadFile(f / "blocked_u"), "new");
    EXPECT_EQ(ReadFile(f / "other.dat"), "other");
    EXPECT_NE(run.Errors.find("blocked_u could not replace its file"), std::string::npos)
        << run.Errors;
    EXPECT_TRUE(ReadManifest(folder.AsAppFolder()));
    EXPECT_EQ(ReadFile(f / ".kurvo-installing"), "1\n");
    if (immutable) {
        EXPECT_EQ(ReadFile(f / "stuck.dat"), "old");
        EXPECT_EQ(ReadFile(f / "stuck.dat_u"), "new");
    } else {
        EXPECT_EQ(ReadFile(f / "stuck.dat"), "new");
    }
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
}

// An update that never goes in must not restart the updater at every start of Kurvo: past the
// bound of attempts it is given up, its copies and manifest dropped, the files as they are.
TEST(Updater, GivesUpAnUpdateAfterItsBoundOfAttempts) {
    TempFolder folder;
    const fs::path f = folder.Path();
    PlaceStandIn(f / "Kurvo.exe");
    Write(f / "data.txt", "old", 0644);
    StageUpdate(f, {{"data.txt", "new"}});
    Write(f / ".kurvo-installing", "3\n", 0644);

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_NE(run.Errors.find("the update to 1.0.1 is given up after 3 attempts"),
              std::string::npos)
        << run.Errors;
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
    EXPECT_EQ(FileNames(f), (std::set<std::string>{"Kurvo.exe", "data.txt", "started.txt"}));
    EXPECT_EQ(ReadFile(f / "data.txt"), "old");
}

TEST(Updater, TakesAFolderWithSpacesWhole) {
    TempFolder base;
    const fs::path f = base.Path() / "my  program folder";
    fs::create_directory(f);
    PlaceStandIn(f / "Kurvo.exe");
    StageUpdate(f, {{"data.txt", "new"}});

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
    StageUpdate(f, {{"data.txt", "new"}});

    const UpdaterRun run = RunUpdater({}, (f / "KurvoUpdater.exe").string());

    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(ReadFile(f / "data.txt"), "new");
    EXPECT_EQ(WaitForStandIn(f), StartRecord(f));
}

TEST(Updater, AMissingKurvoIsReportedWithExitStatusOne) {
    TempFolder folder;
    StageUpdate(folder.Path(), {{"data.txt", "new"}});

    const UpdaterRun run = RunUpdater({folder.AsAppFolder()});

    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Errors.find("Kurvo.exe: 2 - No such file or directory"), std::string::npos)
        << run.Errors;
    EXPECT_EQ(ReadFile(folder.Path() / "data.txt"), "new");
}

} // namespace
} // namespace kurvo::test
