#include "Updater.h"

#include "core/DurableFile.h"
#include "platform/PendingUpdate.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramFolder.h"
#include "update/UpdateKeys.h"
#include "update/UpdateSignature.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kurvo::updater {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

bool IsProgramName(const std::string& name) {
    return name == kMainProgramFileName || name == kUpdaterFileName;
}

// The link names the running program's file, with " (deleted)" once that file is gone.
bool RunsMainProgram(int pid) {
    std::error_code error;
    std::string program =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    const std::string deleted = " (deleted)";
    if (program.ends_with(deleted)) program.resize(program.size() - deleted.size());
    return !error && program == kMainProgramFileName;
}

std::string ErrorText(int error) {
    return std::to_string(error) + " - " + std::strerror(error);
}

enum class EntryState {
    Staged,     // the copy is the manifest's file
    In,         // the copy is gone and the manifest's file is in its place
    Unreadable, // for now: the next run may read it
    Broken,     // neither, for good
};

// A regular file, itself and not a link, of the entry's size and SHA-256, and in a build with
// the publisher's keys signed by one of them for this version and name: the download checked
// that signature before it staged the copy, and checking it again here means that a manifest
// and copies placed in the folder by anything else are never installed.
EntryState StateOfFile(const std::string& path, const ManifestEntry& entry,
                       const std::string& version, EntryState good) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? EntryState::Broken : EntryState::Unreadable;
    if (!S_ISREG(info.st_mode)) return EntryState::Broken;
    const auto digest = DigestFile(path);
    if (!digest) return EntryState::Unreadable;
    if (digest->Size != entry.Size || digest->Hash != entry.Hash) return EntryState::Broken;
    if (update::UpdatesSigned() && !update::VerifyUpdateFile(update::UpdatePublicKeys(), version,
                                                             entry.Name, path, entry.Signature))
        return EntryState::Broken;
    return good;
}

EntryState StateOf(const std::string& folder, const ManifestEntry& entry,
                   const std::string& version) {
    const std::string copy = folder + entry.Name + kStagedSuffix;
    struct stat info {};
    if (lstat(copy.c_str(), &info) == 0 || errno != ENOENT)
        return StateOfFile(copy, entry, version, EntryState::Staged);
    return StateOfFile(folder + entry.Name, entry, version, EntryState::In);
}

// The copy takes the permission bits of the file it replaces; a new program file gets its run
// bits wherever it can be read, so that it can be started.
mode_t ModeFor(const std::string& copy, const std::string& target, const std::string& name) {
    struct stat old {};
    if (lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    struct stat own {};
    if (stat(copy.c_str(), &own) != 0) return 0644;
    const mode_t mode = own.st_mode & 07777;
    return IsProgramName(name) ? mode | ((mode & 0444) >> 2) | S_IXUSR : mode;
}

int SyncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// The mode reaches the disk with the copy before the copy takes the target's name.
int TakeMode(const std::string& copy, mode_t mode) {
    if (chmod(copy.c_str(), mode) != 0) return errno;
    return SyncFile(copy);
}

// One try. Only a target a rename cannot replace is removed first: an empty folder. A failure
// of the copy itself never touches the target.
int TrySwap(const std::string& folder, const std::string& name) {
    const std::string copy = folder + name + kStagedSuffix;
    const std::string target = folder + name;
    if (const int error = TakeMode(copy, ModeFor(copy, target, name))) return error;
    if (rename(copy.c_str(), target.c_str()) == 0) {
        SyncFolder(folder);
        return 0;
    }
    const int error = errno;
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return error;
    if (rmdir(target.c_str()) != 0) return errno;
    if (rename(copy.c_str(), target.c_str()) != 0) return errno;
    SyncFolder(folder);
    return 0;
}

// 0 once the copy is in, or the last try's errno once the bound has passed.
int SwapIn(const std::string& folder, const std::string& name) {
    const auto deadline = Clock::now() + kReplaceBound;
    for (;;) {
        const int error = TrySwap(folder, name);
        if (error == 0 || Clock::now() >= deadline) return error;
        std::this_thread::sleep_for(kRetryPause);
    }
}

// Checks every entry, then swaps the staged ones in; what could not be done, one line each.
std::vector<std::string> SwapEntries(const std::string& folder, const UpdateManifest& manifest,
                                     const std::string& version, bool begun) {
    std::vector<std::string> staged;
    for (const ManifestEntry& entry : manifest.Entries) {
        const EntryState state = StateOf(folder, entry, manifest.Version);
        if (state == EntryState::Unreadable)
            return {"cannot read " + folder + entry.Name + " or its copy; " + version +
                    " waits for the next run"};
        if (state == EntryState::Broken) {
            // Before the first rename, so that no file of the update goes in without the others.
            DropPendingUpdate(folder);
            return {folder + entry.Name + kStagedSuffix + " is not the file of " + version +
                    ", which is given up"};
        }
        if (state == EntryState::Staged) staged.push_back(entry.Name);
    }
    if (!begun && !staged.empty()) {
        // Every copy's bytes are on disk before the marker, so that no power cut after it can
        // turn one copy into a broken one while others are already in.
        for (const std::string& name : staged)
            if (const int error = SyncFile(folder + name + kStagedSuffix))
                return {"cannot sync " + folder + name + kStagedSuffix + ": " + ErrorText(error) +
                        "; " + version + " waits for the next run"};
        if (const int error = RecordInstallAttempt(folder, 1))
            return {"cannot record the install of " + version + ": " + ErrorText(error)};
    }
    std::vector<std::string> left;
    for (const std::string& name : staged)
        if (const int error = SwapIn(folder, name))
            left.push_back(folder + name + kStagedSuffix +
                           " could not replace its file: " + ErrorText(error));
    if (left.empty()) FinishPendingUpdate(folder);
    return left;
}

} // namespace

std::string ProgramFolder(const std::vector<std::string>& words) {
    std::string folder;
    for (const std::string& word : words)
        folder += (folder.empty() ? "" : " ") + word;
    return folder.empty() ? kurvo::ProgramFolder() : WithTrailingSeparator(folder);
}

void WaitForStarter(int starterPid, std::chrono::milliseconds limit) {
    if (!RunsMainProgram(starterPid)) return;
    const auto deadline = Clock::now() + limit;
    while (getppid() == starterPid && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<std::string> InstallUpdate(const std::string& folder) {
    const FolderLock lock(folder, true);
    if (!lock.Held()) return {"cannot lock " + folder + ": " + ErrorText(errno)};
    RemoveWriterLeftovers(folder);
    const auto manifest = ReadManifest(folder);
    if (!manifest) {
        // An install that had finished but for its marker. A manifest that cannot be read now
        // stays, for the next run.
        struct stat info {};
        if (lstat((folder + kManifestFileName).c_str(), &info) != 0 && errno == ENOENT)
            FinishPendingUpdate(folder);
        return {};
    }
    const std::string version = "the update to " + manifest->Version;
    const int attempts = InstallAttempts(folder);
    if (attempts >= kMaxInstallAttempts) {
        DropPendingUpdate(folder);
        return {version + " is given up after " + std::to_string(attempts) +
                " attempts; the files not replaced stay as they were"};
    }
    // Each run on an install already begun counts, whatever it then finds, since every start of
    // Kurvo.exe hands it off again. One that cannot be counted (a full disk, a marker that cannot
    // be replaced) still swaps, its marker already being there, but is the last.
    const bool begun = attempts > 0;
    const int counting = begun ? RecordInstallAttempt(folder, attempts + 1) : 0;
    std::vector<std::string> left = SwapEntries(folder, *manifest, version, begun);
    if (!left.empty() && counting != 0) {
        DropPendingUpdate(folder);
        left.push_back(
            version + " is given up, since its attempts cannot be counted: " + ErrorText(counting));
    }
    return left;
}

int StartKurvo(const std::string& folder) {
    return StartProgram(folder + kMainProgramFileName, {}, folder);
}

} // namespace kurvo::updater
