#include "update/HandOff.h"

#include "core/DurableFile.h"
#include "platform/EmbeddedResources.h"
#include "platform/PendingUpdate.h"
#include "platform/ProcessStart.h"
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

// 0, or the errno of the step that failed; then no file is left under its name.
int WriteProgram(const std::string& path, std::span<const unsigned char> bytes) {
    if (bytes.empty()) return ENOENT;
    // A fresh file, so that an updater still running from an earlier hand-off keeps its own.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) return errno;
    int error = WriteAll(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (error == 0 && fchmod(fd, 0755) != 0) error = errno; // whatever the umask took away
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) unlink(path.c_str());
    return error;
}

} // namespace

bool HandOffToUpdater(const std::string& appFolder, Prompts& prompts,
                      const std::function<void()>& passEvents) {
    const std::string path = appFolder + kUpdaterFileName;
    // A truncated updater must never run: it would leave the update half swapped in.
    int error = WriteProgram(path, FindResource("Updater", 1));
    if (error == 0) {
        if (passEvents) passEvents();
        error = StartProgram(path, {appFolder});
        if (passEvents) passEvents();
        if (error == 0) return true;
        unlink(path.c_str());
    }
    // Before the first rename the old version is whole: the update goes. Once an install has
    // begun, dropping it would leave the folder mixed for good; it stays for the next start.
    if (InstallAttempts(appFolder) == 0) DropPendingUpdate(appFolder);
    prompts.MsgBox(QString("The update could not be installed!\r\n%1 - %2")
                       .arg(error)
                       .arg(QString::fromLocal8Bit(std::strerror(error))),
                   vbOKOnly | vbCritical, "Error!", nullptr);
    return false;
}

bool FinishUpdateAtStart(const std::string& appFolder, Prompts& prompts, bool& updateReady) {
    const PendingUpdate pending = CleanUpAtStart(appFolder);
    updateReady = pending == PendingUpdate::Ready;
    return pending == PendingUpdate::Installing && HandOffToUpdater(appFolder, prompts, {});
}

} // namespace kurvo
