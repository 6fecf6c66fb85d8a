#include "http/OutputFile.h"

#include "core/DurableFile.h"
#include "core/VbError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

constexpr const char* kSource = "CDownload";

[[noreturn]] void Throw(int32_t number) {
    RaiseError(number, kSource);
}

[[noreturn]] void ThrowErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        Throw(kErrPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EWOULDBLOCK:
        Throw(kErrPermissionDenied);
    case ENOSPC:
    case EDQUOT:
        Throw(kErrDiskFull);
    case EIO:
        Throw(kErrDeviceIO);
    case ENOMEM:
        Throw(kErrOutOfMemory);
    default:
        Throw(kErrPathFileAccess);
    }
}

void ThrowIfLocked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked) Throw(kErrPermissionDenied);
}

} // namespace

void OutputFile::OpenReplacing(const std::string& path) {
    Close();
    if (path.empty()) Throw(kErrBadFileName);
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0) {
        // Deleting would not stop a writer that holds the file: its bytes would go into a file
        // that no longer has a name.
        if (S_ISREG(existing.st_mode)) ThrowIfLocked(path);
        // Deleting needs no write permission on the file itself, and changing its mode would
        // change every other name (hard link) of it as well: read-only or not, it is unlinked.
        if (unlink(path.c_str()) != 0) ThrowErrno(errno);
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) ThrowErrno(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowErrno(error);
    }
    fd_ = fd;
}

void OutputFile::Append(std::string_view bytes) {
    if (fd_ < 0) Throw(kErrBadFileName);
    if (const int error = WriteAll(fd_, bytes); error != 0) ThrowErrno(error);
}

void OutputFile::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

} // namespace kurvo
