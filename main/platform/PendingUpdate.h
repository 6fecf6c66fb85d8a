#pragma once
// The pending update's life in the program folder, shared by Kurvo.exe's start-up, its hand-off
// at exit and KurvoUpdater (see UpdateManifest.h for the names):
//
//   manifest, no marker   downloaded and waiting: the exit hands off to the updater
//   manifest and marker   an install has begun; if nothing runs it, it was cut short, and the
//                         next start of Kurvo.exe starts the updater again to finish it
//   marker alone          the install had finished but for the marker's removal
//
// The marker counts the install attempts, so that an update that can never go in is given up
// after a bound instead of restarting the updater at every start.
#include "platform/UpdateManifest.h"

#include <optional>
#include <string>

namespace kurvo {

inline constexpr int kMaxInstallAttempts = 3;

// An exclusive lock on the folder while an updater works in it, while start-up cleans it, or
// while a download stages its copies in it.
// Released when the process ends in any way.
class FolderLock {
  public:
    // Waits for the lock when wait is true; otherwise Held() tells whether it was free.
    FolderLock(const std::string& folder, bool wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

enum class PendingUpdate {
    None,       // nothing to install
    Ready,      // a complete manifest waits for the exit's hand-off
    Installing, // an install began and was cut short: the updater must run again
};

// Start-up's clean-up: deletes every "_u" copy that no complete manifest names, every copy
// still arriving, a marker without manifest, and the updater's file unless an install has to
// be finished. While an updater holds the folder, or when the manifest is there but cannot be
// read, nothing is touched and None is returned.
PendingUpdate CleanUpAtStart(const std::string& folder);

// Deletes what the durable writer leaves behind when it is cut short while writing the
// manifest or the marker.
void RemoveWriterLeftovers(const std::string& folder);

// The attempts the marker records: 0 without a marker; a marker that does not read counts as
// past the bound.
int InstallAttempts(const std::string& folder);
// Writes the marker with the number of attempts durably; 0 or the errno of the failed step.
[[nodiscard]] int RecordInstallAttempt(const std::string& folder, int attempts);

// The install is complete: the manifest goes, then the marker, each removal synced.
void FinishPendingUpdate(const std::string& folder);
// The update is given up: every staged copy the manifest names goes, then the manifest and the
// marker, so that nothing of it is ever swapped in. The files already swapped in stay.
void DropPendingUpdate(const std::string& folder);

} // namespace kurvo
