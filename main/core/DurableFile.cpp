#include "core/DurableFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kurvo {
namespace {

// As the kernel gives up on a chain of links.
constexpr int kMaxLinks = 40;
// Leaves room for the temporary name's prefix and suffix within a file name's 255 bytes.
constexpr size_t kMaxNameInTemp = 200;

// The folder part with its separator ("./" for a bare name) and the name after it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

struct Target {
    std::string path;
    std::optional<struct stat> existing; // empty when no file stands there yet
};

// Follows links until a name that is not one; a relative link counts from its own folder.
int ResolveTarget(const std::string& path, Target& target) {
    target.path = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            target.existing.reset();
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target.existing = st;
            return 0;
        }
        if (hops == kMaxLinks) return ELOOP;
        // Links of pseudo file systems report no size.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(target.path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) == link.size()) return ENAMETOOLONG; // grew while we looked
        link.resize(static_cast<size_t>(n));
        if (link.empty()) return ENOENT;
        target.path = link.front() == '/' ? link : SplitPath(target.path).first + link;
    }
}

// Root may write any file, so its own read-only files are recognised by their mode.
int RefuseProtected(const Target& target) {
    if (!target.existing) return 0;
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (target.existing->st_uid == ::geteuid() && (target.existing->st_mode & S_IWUSR) == 0)
        return EACCES;
    return 0;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Ownership first: changing it clears the set-id bits that the mode then restores. A file of
// another owner that we may not hand back stays ours, as any newly written file would.
int TakeOverAttributes(int fd, const Target& target) {
    if (!target.existing) return ::fchmod(fd, NewFileMode()) == 0 ? 0 : errno;
    const struct stat& old = *target.existing;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
        [[maybe_unused]]
        const int kept = ::fchown(fd, old.st_uid, old.st_gid);
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

} // namespace

int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A regular file that takes nothing has no room left.
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int ReplaceFileDurably(const std::string& path, std::string_view bytes) {
    Target target;
    if (const int error = ResolveTarget(path, target); error != 0) return error;
    if (const int error = RefuseProtected(target); error != 0) return error;

    const auto [folder, name] = SplitPath(target.path);
    std::string temp = folder + "." + name.substr(0, kMaxNameInTemp) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;

    int error = TakeOverAttributes(fd, target);
    if (error == 0) error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The file is already in place; a folder that cannot be synced changes nothing of that.
    SyncFolder(folder);
    return 0;
}

} // namespace kurvo
