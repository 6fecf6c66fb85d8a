// KurvoUpdater with faults injected into its file operations (tests/support/fault_shim.c) and
// killed after each of them: whatever happens, every file stays whole, its old or its new
// version with its mode, and the next updater run or start of Kurvo.exe finishes the install.
#include "StagedUpdate.h"
#include "StandIn.h"
#include "TempFolder.h"
#include "UpdaterRun.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOldScript = "#!/bin/sh\necho old >old-ran.txt\n";

unsigned Mode(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct File {
    std::string Name;
    std::optional<std::string> Old; // nothing: new in this version
    std::string New;
    unsigned OldMode, StagedMode, NewMode;
};

// The old version and the new one of a program folder. Kurvo.exe comes last, as a list naming
// it last would have it: while it is still the old one, its start finishes the install.
struct Versions {
    explicit Versions(std::string oldKurvo)
        : Files{{"data.txt", "old data", "new data", 0600, 0644, 0600},
                {"added.dat", std::nullopt, "added", 0, 0640, 0640},
                {"Kurvo.exe", std::move(oldKurvo), StandInBytes("# new\n"), 0755, 0644, 0755}} {}

    void Place(const fs::path& folder, const std::optional<fs::path>& oldKurvoFile = {}) const {
        for (const File& file : Files) {
            if (!file.Old) continue;
            if (file.Name == "Kurvo.exe" && oldKurvoFile) {
                fs::create_hard_link(*oldKurvoFile, folder / file.Name);
                continue;
            }
            WriteFile(folder / file.Name, *file.Old);
            fs::permissions(folder / file.Name, fs::perms(file.OldMode));
        }
        std::vector<StagedFile> staged;
        for (const File& file : Files)
            staged.push_back({file.Name, file.New, file.StagedMode});
        StageUpdate(folder, staged);
    }

    // Every file is its old or its new version, whole, with that version's mode.
    void ExpectWhole(const fs::path& folder, const std::string& what) const {
        for (const File& file : Files) {
            const fs::path path = folder / file.Name;
            if (!fs::exists(path)) {
                EXPECT_FALSE(file.Old) << what << ": " << file.Name << " is missing";
                continue;
            }
            const std::string bytes = ReadFile(path);
            if (file.Old && bytes == *file.Old) {
                EXPECT_EQ(Mode(path), file.OldMode) << what << ": old " << file.Name;
            } else {
                EXPECT_TRUE(bytes == file.New) << what << ": " << file.Name << " is neither";
                EXPECT_EQ(Mode(path), file.NewMode) << what << ": new " << file.Name;
            }
        }
    }

    bool KurvoIsOld(const fs::path& folder) const {
        return ReadFile(folder / "Kurvo.exe") == *Files.back().Old;
    }

    // Every file new, nothing of the update left, and the new Kurvo.exe started.
    void ExpectFinished(const fs::path& folder, const std::string& what,
                        std::set<std::string> more = {}) const {
        EXPECT_EQ(WaitForStandIn(folder), "0\n" + folder.string() + "\n") << what;
        for (const File& file : Files) {
            EXPECT_TRUE(ReadFile(folder / file.Name) == file.New) << what << ": " << file.Name;
            EXPECT_EQ(Mode(folder / file.Name), file.NewMode) << what << ": " << file.Name;
        }
        more.insert({"data.txt", "added.dat", "Kurvo.exe", "started.txt"});
        std::set<std::string> names = FileNames(folder);
        names.erase("old-ran.txt");
        EXPECT_EQ(names, more) << what;
    }

    std::vector<File> Files;
};

// A folder for hard links to the built Kurvo.exe: the build's own, beside its bin folder.
fs::path BesideTheBuild() {
    return fs::path(KURVO_KURVO_EXE).parent_path().parent_path();
}

std::vector<std::string> Faults(const fs::path& folder, std::vector<std::string> more) {
    more.push_back("LD_PRELOAD=" KURVO_FAULT_SHIM);
    more.push_back("KURVO_FAULT_FOLDER=" + folder.string() + "/");
    // A sanitized build's runtime wants to come first; the shim does not interpose on it.
    more.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
    return more;
}

struct Call {
    std::string Kind, Paths;
    long Result;
};

// The counted calls of one run, in order, from the shim's log.
std::vector<Call> ReadLog(const fs::path& log) {
    std::vector<Call> calls;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        const size_t kind = line.find(' '), result = line.rfind(' ');
        calls.push_back({line.substr(0, kind), line.substr(kind + 1, result - kind - 1),
                         std::stol(line.substr(result + 1))});
    }
    return calls;
}

// The Kurvo.exe the updater started, if any, has done its work; its traces go.
void SettleStartedKurvo(const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(folder / "started.txt") && !fs::exists(folder / "old-ran.txt") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    fs::remove(folder / "started.txt");
    fs::remove(folder / "old-ran.txt");
}

std::vector<Call> CleanRunCalls(const Versions& versions) {
    TempFolder scratch;
    TempFolder folder;
    versions.Place(folder.Path());
    const auto log = scratch.Path() / "log";
    const UpdaterRun run = RunUpdater({folder.AsAppFolder()}, KURVO_UPDATER_EXE,
                                      Faults(folder.Path(), {"KURVO_FAULT_LOG=" + log.string()}));
    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    versions.ExpectFinished(folder.Path(), "the clean run");
    // Before the folder goes: a Kurvo.exe still writing there would keep it from going.
    SettleStartedKurvo(folder.Path());
    return ReadLog(log);
}

TEST(UpdaterFaults, AFailureOfAnyFileOperationLeavesWholeFilesForTheNextRunToFinish) {
    const Versions versions(kOldScript);
    std::map<std::string, int> counts;
    for (const Call& call : CleanRunCalls(versions))
        ++counts[call.Kind];
    for (const char* kind : {"open", "write", "fsync", "chmod", "rename", "unlink"}) {
        EXPECT_GT(counts[kind], 0) << kind << " is never called";
        for (int at = 1; at <= counts[kind]; ++at) {
            const std::string what = std::string(kind) + " " + std::to_string(at) + " fails";
            TempFolder folder;
            const fs::path f = folder.Path();
            versions.Place(f);

            const UpdaterRun faulty = RunUpdater(
                {folder.AsAppFolder()}, KURVO_UPDATER_EXE,
                Faults(f, {"KURVO_FAULT_FAIL=" + std::string(kind) + ":" + std::to_string(at)}));
            ASSERT_EQ(faulty.ExitStatus, 0) << what << ": " << faulty.Errors;
            SettleStartedKurvo(f);
            versions.ExpectWhole(f, what);
            const UpdaterRun next = RunUpdater({folder.AsAppFolder()});

            EXPECT_EQ(next.ExitStatus, 0) << what << ": " << next.Errors;
            versions.ExpectFinished(f, what);
            SettleStartedKurvo(f);
        }
    }
}

// The old Kurvo.exe is the built one, so that where an install has begun, its start is what
// finishes it: it starts the updater it carries and ends. Before that, the next exit would.
TEST(UpdaterFaults, AKillAfterAnyStepLeavesWholeFilesThatTheNextStartOrRunFinishes) {
    const Versions versions(ReadFile(KURVO_KURVO_EXE));
    const size_t steps = CleanRunCalls(versions).size();
    ASSERT_GT(steps, 10u);
    int startsOfKurvo = 0;
    for (size_t after = 1; after <= steps; ++after) {
        const std::string what = "killed after step " + std::to_string(after);
        TempFolder folder(BesideTheBuild()); // on the file system of the built Kurvo.exe
        const fs::path f = folder.Path();
        versions.Place(f, fs::path(KURVO_KURVO_EXE));

        const UpdaterRun killed = RunUpdater(
            {folder.AsAppFolder()}, KURVO_UPDATER_EXE,
            Faults(f, {"KURVO_FAULT_KILL_AFTER=" + std::to_string(after),
                       after % 2 ? "KURVO_FAULT_KILL_HOW=signal" : "KURVO_FAULT_KILL_HOW=exit"}));
        if (after % 2)
            ASSERT_EQ(killed.Signal, SIGKILL) << what;
        else
            ASSERT_EQ(killed.ExitStatus, 9) << what;
        versions.ExpectWhole(f, what);

        std::set<std::string> more;
        if (versions.KurvoIsOld(f) && fs::exists(f / ".kurvo-installing")) {
            ++startsOfKurvo;
            const UpdaterRun kurvo = RunUpdater({}, (f / "Kurvo.exe").string());
            EXPECT_EQ(kurvo.ExitStatus, 0) << what << ": " << kurvo.Errors;
            more.insert("KurvoUpdater.exe"); // the new Kurvo.exe's start deletes it
        } else {
            const UpdaterRun next = RunUpdater({folder.AsAppFolder()});
            EXPECT_EQ(next.ExitStatus, 0) << what << ": " << next.Errors;
        }
        versions.ExpectFinished(f, what, more);
    }
    EXPECT_GT(startsOfKurvo, 3) << "the start of Kurvo.exe finished some";
}

// The findings of losing a file: a copy that cannot take its mode or its name keeps its old
// file, whole and runnable, and a kill just after a failed rename loses nothing.
TEST(UpdaterFaults, ACopyThatCannotTakeItsModeOrItsNameLeavesItsOldFileInPlace) {
    const Versions versions(kOldScript);
    for (const char* kind : {"chmod", "rename"}) {
        TempFolder folder;
        const fs::path f = folder.Path();
        versions.Place(f);

        const UpdaterRun run =
            RunUpdater({folder.AsAppFolder()}, KURVO_UPDATER_EXE,
                       Faults(f, {"KURVO_FAULT_FAIL=" + std::string(kind) + ":1+:Kurvo.exe_u"}));
        SettleStartedKurvo(f);

        EXPECT_EQ(run.ExitStatus, 0) << kind << ": " << run.Errors;
        EXPECT_NE(run.Errors.find("Kurvo.exe_u could not replace its file: 5 - "),
                  std::string::npos)
            << kind << ": " << run.Errors;
        EXPECT_EQ(ReadFile(f / "Kurvo.exe"), kOldScript) << kind;
        EXPECT_EQ(Mode(f / "Kurvo.exe"), 0755u) << kind;
        EXPECT_EQ(ReadFile(f / "data.txt"), "new data") << kind << ": the others go in";
        EXPECT_TRUE(fs::exists(f / ".kurvo-update")) << kind << ": still pending";
        const UpdaterRun next = RunUpdater({folder.AsAppFolder()});
        versions.ExpectFinished(f, kind);
        SettleStartedKurvo(f);
    }
}

TEST(UpdaterFaults, AKillJustAfterAFailedRenameLosesNoFile) {
    const Versions versions(kOldScript);
    TempFolder scratch;
    const auto log = scratch.Path() / "log";
    const std::string fail = "KURVO_FAULT_FAIL=rename:1:Kurvo.exe_u";
    {
        TempFolder folder;
        versions.Place(folder.Path());
        RunUpdater({folder.AsAppFolder()}, KURVO_UPDATER_EXE,
                   Faults(folder.Path(), {fail, "KURVO_FAULT_LOG=" + log.string()}));
        SettleStartedKurvo(folder.Path());
    }
    const auto calls = ReadLog(log);
    size_t failed = 0;
    while (failed < calls.size() && calls[failed].Result >= 0)
        ++failed;
    ASSERT_LT(failed, calls.size()) << "the rename never failed";

    TempFolder folder;
    const fs::path f = folder.Path();
    versions.Place(f);
    const UpdaterRun killed =
        RunUpdater({folder.AsAppFolder()}, KURVO_UPDATER_EXE,
                   Faults(f, {fail, "KURVO_FAULT_KILL_AFTER=" + std::to_string(failed + 2)}));

    EXPECT_EQ(killed.Signal, SIGKILL);
    EXPECT_EQ(ReadFile(f / "Kurvo.exe"), kOldScript);
    versions.ExpectWhole(f, "killed after the failed rename");
}

// Each copy's bytes reach the disk before the marker, and its mode before it takes its name,
// and the folder after it; the marker is on disk before the first rename, and the manifest goes
// only after the last.
TEST(UpdaterFaults, EachStepReachesTheDiskBeforeTheNextDependsOnIt) {
    const Versions versions(kOldScript);
    const auto calls = CleanRunCalls(versions);
    // The first call of kind from index from on whose (last) path holds part, or ends in it
    // when part ends in "$".
    const auto find = [&](size_t from, const std::string& kind, std::string part) {
        const bool atEnd = part.ends_with('$');
        if (atEnd) part.pop_back();
        for (size_t i = from; i < calls.size(); ++i) {
            const std::string& paths = calls[i].Paths;
            if (calls[i].Kind == kind &&
                (atEnd ? paths.ends_with(part) : paths.find(part) != std::string::npos))
                return i;
        }
        return calls.size();
    };
    // The folder as its descriptor names it: the lock's path without its separator.
    std::string folder = calls.front().Paths;
    while (folder.ends_with('/'))
        folder.pop_back();
    const auto folderSync = [&](size_t from) {
        while (from < calls.size() && !(calls[from].Kind == "fsync" && calls[from].Paths == folder))
            ++from;
        return from;
    };
    const size_t marker = find(0, "rename", "/.kurvo-installing$");
    const size_t firstRename = find(0, "rename", "/data.txt$");
    ASSERT_LT(marker, calls.size());
    EXPECT_LT(find(0, "fsync", "/..kurvo-installing."), marker) << "the marker's bytes";
    EXPECT_LT(folderSync(marker), firstRename) << "the marker's name";
    size_t lastRename = 0;
    for (const File& file : versions.Files) {
        const std::string copy = "/" + file.Name + "_u$";
        const size_t rename = find(0, "rename", "/" + file.Name + "$");
        ASSERT_LT(rename, calls.size()) << file.Name;
        EXPECT_LT(find(0, "fsync", copy), marker) << file.Name << ": its bytes, before any goes in";
        EXPECT_LT(find(find(0, "chmod", copy), "fsync", copy), rename) << file.Name << ": its mode";
        EXPECT_LT(folderSync(rename), std::min(find(rename + 1, "rename", ""), calls.size() - 1))
            << file.Name;
        lastRename = std::max(lastRename, rename);
    }
    const size_t manifestGone = find(0, "unlink", "/.kurvo-update$");
    EXPECT_LT(lastRename, manifestGone);
    EXPECT_LT(folderSync(manifestGone), find(0, "unlink", "/.kurvo-installing$"));
}

// A Kurvo killed after its download, before its exit: its next start finds the update ready,
// deletes the copies no manifest names, and its exit (SIGTERM, as a log-out) hands it off.
TEST(UpdaterFaults, ADownloadLeftByAKilledKurvoGoesInAtTheNextExit) {
    TempFolder folder(BesideTheBuild());
    const fs::path f = folder.Path();
    fs::create_hard_link(KURVO_KURVO_EXE, f / "Kurvo.exe");
    StageUpdate(f, {{"data.txt", "new"}, {"Kurvo.exe", StandInBytes()}});
    WriteFile(f / "stray.txt_u", "of a run that never finished");

    const pid_t kurvo = StartProgramIn(f / "Kurvo.exe");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (fs::exists(f / "stray.txt_u") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    const bool cleaned = !fs::exists(f / "stray.txt_u");
    const bool stillRunning = kill(kurvo, 0) == 0;
    kill(kurvo, SIGTERM);
    int status = 0;
    const auto ending = std::chrono::steady_clock::now() + 10s;
    while (waitpid(kurvo, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < ending)
        std::this_thread::sleep_for(20ms);
    KillGroup(kurvo);

    EXPECT_TRUE(cleaned);
    EXPECT_TRUE(stillRunning) << "an update that waits for the exit does not end the start";
    EXPECT_EQ(WaitForStandIn(f, 10000), "0\n" + f.string() + "\n");
    EXPECT_EQ(ReadFile(f / "data.txt"), "new");
    EXPECT_FALSE(fs::exists(f / ".kurvo-update"));
}

struct Settled {
    UpdaterRun Kurvo; // the first start of Kurvo.exe
    size_t Running = 0;
    std::chrono::steady_clock::duration Took{};
};

// Starts the folder's Kurvo.exe, waits (at most 40 s) until no manifest is left and a Kurvo.exe
// runs, and then a moment longer for any hand-off still to come; the Kurvo.exe processes
// running then are counted and ended.
Settled StartKurvoUntilSettled(const fs::path& f) {
    Settled settled;
    const auto start = std::chrono::steady_clock::now();
    settled.Kurvo = RunUpdater({}, (f / "Kurvo.exe").string());
    while ((fs::exists(f / ".kurvo-update") || ProcessesOf(f / "Kurvo.exe").empty()) &&
           std::chrono::steady_clock::now() < start + 40s)
        std::this_thread::sleep_for(50ms);
    settled.Took = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(500ms);
    const auto running = ProcessesOf(f / "Kurvo.exe");
    for (const int pid : running)
        kill(pid, SIGKILL);
    settled.Running = running.size();
    return settled;
}

// Kurvo start -> updater -> a file that cannot go in -> Kurvo start -> ...: bounded. After the
// last attempt the update is given up and Kurvo runs on the files it has.
TEST(UpdaterFaults, AnInstallThatNeverFinishesIsGivenUpAfterItsAttempts) {
    TempFolder folder(BesideTheBuild());
    const fs::path f = folder.Path();
    fs::create_hard_link(KURVO_KURVO_EXE, f / "Kurvo.exe");
    fs::create_directories(f / "blocked" / "inside");
    StageUpdate(f, {{"data.txt", "new"}, {"blocked", "new"}});
    WriteFile(f / ".kurvo-installing", "1\n"); // the exit's hand-off was the first

    const Settled settled = StartKurvoUntilSettled(f);
    EXPECT_EQ(settled.Kurvo.ExitStatus, 0) << settled.Kurvo.Errors;
    EXPECT_EQ(settled.Running, 1u) << "Kurvo runs once the update is given up";
    EXPECT_GE(settled.Took, 5s) << "two more attempts, each for the bound of its file";
    EXPECT_LT(settled.Took, 20s);
    EXPECT_EQ(ReadFile(f / "data.txt"), "new");
    EXPECT_TRUE(fs::is_directory(f / "blocked" / "inside"));
    EXPECT_EQ(FileNames(f), (std::set<std::string>{"Kurvo.exe", "blocked", "data.txt"}))
        << "no copy, manifest, marker or updater left";
}

// A marker the updater cannot replace (as on a full disk) leaves the attempts uncounted: Kurvo
// start -> updater -> Kurvo start -> ... must still end, with the install finished, or given up
// at once when a file cannot go in.
TEST(UpdaterFaults, AnInstallWhoseAttemptsCannotBeCountedDoesNotRestartForever) {
    struct Case {
        const char* what;
        bool blocked; // a folder with a file in it stands in the way of the entry "blocked"
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"every file goes in", false, {"Kurvo.exe", "data.txt"}},
        {"a file cannot go in", true, {"Kurvo.exe", "blocked", "data.txt"}},
    };
    for (const Case& c : cases) {
        TempFolder folder(BesideTheBuild());
        const fs::path f = folder.Path();
        fs::create_hard_link(KURVO_KURVO_EXE, f / "Kurvo.exe");
        WriteFile(f / "data.txt", "old");
        std::vector<StagedFile> staged{{"data.txt", "new"}};
        if (c.blocked) {
            fs::create_directories(f / "blocked" / "inside");
            staged.push_back({"blocked", "new"});
        }
        StageUpdate(f, staged);
        WriteFile(f / ".kurvo-installing", "1\n");
        fs::permissions(f / ".kurvo-installing", fs::perms::owner_read);

        const Settled settled = StartKurvoUntilSettled(f);
        EXPECT_EQ(settled.Kurvo.ExitStatus, 0) << c.what << ": " << settled.Kurvo.Errors;
        EXPECT_EQ(settled.Running, 1u) << c.what << ": Kurvo runs, and is no longer handed off";
        EXPECT_LT(settled.Took, 20s) << c.what;
        EXPECT_EQ(ReadFile(f / "data.txt"), "new") << c.what;
        EXPECT_EQ(FileNames(f), c.left) << c.what << ": no copy, manifest, marker or updater left";
    }
}

} // namespace
} // namespace kurvo::test
