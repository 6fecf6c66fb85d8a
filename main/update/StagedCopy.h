#pragma once
// The copy of one entry while it arrives: a hidden temporary file in the program folder
// (.kurvo-download-NAME-XXXXXX, created exclusively under a fresh name), which takes its
// staged name NAME_u only once it has passed its checks. Until then no updater would take it:
// the object deletes it when it goes, and start-up deletes one a killed run left.
#include <memory>
#include <optional>
#include <string>

namespace kurvo {

class StagedCopy {
  public:
    // Reserves the temporary name in folder (ending in a separator); nothing, with errno in
    // error, when it cannot be created.
    static std::unique_ptr<StagedCopy> Reserve(const std::string& folder, const std::string& entry,
                                               int& error);
    ~StagedCopy();
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    const std::string& TemporaryPath() const { return temporary_; }
    // The copy's size once its bytes are on the disk; nothing when it cannot be read or synced.
    std::optional<uint64_t> SyncedSize() const;
    // Gives the copy its staged name. Returns 0 or errno. The rename reaches the disk with the
    // folder's next sync, which the manifest's write makes.
    int Stage();

  private:
    StagedCopy(std::string temporary, std::string staged)
        : temporary_(std::move(temporary)), staged_(std::move(staged)) {}

    std::string temporary_;
    std::string staged_;
    bool named_ = false;
};

} // namespace kurvo
