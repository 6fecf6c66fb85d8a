#include "update/HandOff.h"

#include "core/DurableFile.h"
#include "platform/EmbeddedResources.h"
#include "platform/ProcessStart.h"

#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

// False when the program could not be written whole; then no file is left under its name.
bool WriteProgram(const std::string& path, std::span<const unsigned char> bytes) {
    // A fresh file, so that an updater still running from an earlier hand-off keeps its own.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) return false;
    const bool written =
        !bytes.empty() &&
        WriteAll(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}) == 0;
    fchmod(fd, 0755); // whatever the umask took away
    if (close(fd) != 0 || !written) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace

void HandOffToUpdater(const std::string& appFolder, const std::function<void()>& passEvents) {
    const std::string path = appFolder + kUpdaterFileName;
    // A truncated updater must never run: it would leave the update half swapped in.
    if (!WriteProgram(path, FindResource("Updater", 1))) return;
    if (passEvents) passEvents();
    StartProgram(path, {appFolder});
    if (passEvents) passEvents();
}

} // namespace kurvo
