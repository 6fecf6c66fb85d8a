#include "update/HandOff.h"

#include "platform/EmbeddedResources.h"
#include "platform/ProcessStart.h"

#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

void WriteProgram(const std::string& path, std::span<const unsigned char> bytes) {
    // A fresh file, so that an updater still running from an earlier hand-off keeps its own.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) return;
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written <= 0) break;
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    fchmod(fd, 0755); // whatever the umask took away
    close(fd);
}

} // namespace

void HandOffToUpdater(const std::string& appFolder, const std::function<void()>& passEvents) {
    const std::string path = appFolder + kUpdaterFileName;
    WriteProgram(path, FindResource("Updater", 1));
    if (passEvents) passEvents();
    StartProgram(path, {appFolder});
    if (passEvents) passEvents();
}

} // namespace kurvo
