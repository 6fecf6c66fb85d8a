#include "platform/PendingUpdate.h"

#include "core/DurableFile.h"
#include "platform/ProgramFolder.h"

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kurvo {
namespace {

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return text;
    char buffer[64];
    ssize_t n = 0;
    while (text.size() < 64 && (n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The durable writer's temporary file of the manifest or the marker: the file's own name
// between "." and ".XXXXXX".
bool IsWriterLeftover(const std::string& name) {
    for (const char* own : {kManifestFileName, kInstallMarkerFileName})
        if (name.starts_with("." + std::string(own) + ".")) return true;
    return false;
}

// A leftover that start-up deletes: a copy still arriving, the writer's temporary file, or a
// staged copy no manifest names.
bool IsLeftover(const std::string& name, const std::set<std::string>& staged) {
    return name.starts_with(kTemporaryCopyPrefix) || IsWriterLeftover(name) ||
           (name.ends_with(kStagedSuffix) && !staged.contains(name));
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

void RemoveSynced(const std::string& folder, const std::string& name) {
    if (unlink((folder + name).c_str()) == 0) SyncFolder(folder);
}

} // namespace

FolderLock::FolderLock(const std::string& folder, bool wait) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result = 0;
    while ((result = flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

void RemoveWriterLeftovers(const std::string& folder) {
    for (const std::string& name : Names(folder))
        if (IsWriterLeftover(name)) unlink((folder + name).c_str());
}

int InstallAttempts(const std::string& folder) {
    const std::string path = folder + kInstallMarkerFileName;
    if (!Exists(path)) return 0;
    const std::string text = ReadSmallFile(path);
    int attempts = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), attempts);
    if (error != std::errc{} || std::string_view(end, text.data() + text.size()) != "\n" ||
        attempts < 0)
        return kMaxInstallAttempts;
    return attempts;
}

int RecordInstallAttempt(const std::string& folder, int attempts) {
    return ReplaceFileDurably(folder + kInstallMarkerFileName, std::to_string(attempts) + "\n");
}

void FinishPendingUpdate(const std::string& folder) {
    RemoveSynced(folder, kManifestFileName);
    RemoveSynced(folder, kInstallMarkerFileName);
}

void DropPendingUpdate(const std::string& folder) {
    if (const auto manifest = ReadManifest(folder)) {
        for (const ManifestEntry& entry : manifest->Entries)
            unlink((folder + entry.Name + kStagedSuffix).c_str());
        SyncFolder(folder);
    }
    FinishPendingUpdate(folder);
}

PendingUpdate CleanUpAtStart(const std::string& folder) {
    const FolderLock lock(folder, false);
    if (!lock.Held()) return PendingUpdate::None;
    int error = 0;
    const auto manifest = ReadManifest(folder, error);
    // Without the manifest's list, no staged copy can be told from a stray one, nor a begun
    // install from a finished one: everything stays for a start that can read it.
    if (error != 0) return PendingUpdate::None;
    std::set<std::string> staged;
    if (manifest)
        for (const ManifestEntry& entry : manifest->Entries)
            staged.insert(entry.Name + kStagedSuffix);
    for (const std::string& name : Names(folder)) {
        struct stat info {};
        // Only files: a folder of such a name is nobody's download.
        if (IsLeftover(name, staged) && lstat((folder + name).c_str(), &info) == 0 &&
            !S_ISDIR(info.st_mode))
            unlink((folder + name).c_str());
    }
    if (!manifest) {
        // Nothing to finish: not a manifest that is no longer whole, nor a marker.
        unlink((folder + kManifestFileName).c_str());
        unlink((folder + kInstallMarkerFileName).c_str());
    }
    const bool installing = manifest && Exists(folder + kInstallMarkerFileName);
    if (!installing) unlink((folder + kUpdaterFileName).c_str());
    if (installing) return PendingUpdate::Installing;
    return manifest ? PendingUpdate::Ready : PendingUpdate::None;
}

} // namespace kurvo
