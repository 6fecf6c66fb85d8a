/*
 * Reserves a uniquely named temporary file for one entry, measures it once it is written, and
 * renames it into place. Whether the destructor deletes the temporary file depends on a single
 * flag, set only by a successful rename.
 */
#include "update/StagedCopy.h"

#include "platform/UpdateManifest.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

// A file name holds at most 255 bytes; the entry's part of the temporary name gives way.
constexpr size_t kNameLimit = 255;
constexpr std::string_view kUnique = "-XXXXXX";

} // namespace

std::unique_ptr<StagedCopy> StagedCopy::Reserve(const std::string& folder, const std::string& entry,
                                                int& error) {
    const std::string prefix = kTemporaryCopyPrefix;
    // For the 16 bytes of .kurvo-download- this leaves 255 - 16 - 7 = 232 bytes of the entry. Only
    // the temporary name is cut; the staged name keeps the whole entry.
    const size_t room = kNameLimit - prefix.size() - kUnique.size();
    std::string path = folder + prefix + entry.substr(0, room) + std::string(kUnique);
    // mkostemp overwrites the six X's in path itself, so path then holds the real name.
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    close(fd);
    return std::unique_ptr<StagedCopy>(new StagedCopy(path, folder + entry + kStagedSuffix));
}

StagedCopy::~StagedCopy() {
    if (!named_) unlink(temporary_.c_str());
}

std::optional<uint64_t> StagedCopy::SyncedSize() const {
    const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Synced before it is measured; a symbolic link already failed at open through O_NOFOLLOW.
    const bool good = fsync(fd) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!good) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

int StagedCopy::Stage() {
    // rename replaces an existing staged copy in one step; if it fails, named_ stays false and the
    // destructor still removes the temporary file.
    if (std::rename(temporary_.c_str(), staged_.c_str()) != 0) return errno;
    named_ = true;
    return 0;
}

} // namespace kurvo
