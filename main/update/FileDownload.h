#pragma once
// The download of a new version's files, one after another, into the program folder; at its
// end the pending update's manifest names exactly the files this run staged.
//
// Each file arrives under a hidden temporary name (StagedCopy). It is whole when the answer's
// status is 200 and the copy, on the disk, is as long as the Content-Length; a file that is
// not is fetched again, at most three times in all, then given up. An answer that cannot be
// whole (another status, no Content-Length) ends at its header, its body never taken. A program
// built with the publisher's key then fetches the file's signature (E.sig beside E.bin) and keeps
// the copy only when it verifies. Only then does the copy take its name NAME_u. After the last file
// the manifest is written durably, and the update is ready exactly when it can be read back.
//
// Every other way the run ends (a transfer error, giving up, a refused signature, Stop, the
// object going) deletes the temporary copy and every copy this run staged, so nothing of an
// unfinished run is left for an updater to take. A run first discards an update still waiting
// to be installed, since its files would be replaced beneath it. It holds the program folder's
// lock from its start to its end, so that no updater works in the folder and no other start of
// Kurvo cleans it meanwhile; a folder that is locked already is refused like a begun install.
#include "core/MessagePrompts.h"
#include "platform/PendingUpdate.h"
#include "platform/UpdateManifest.h"
#include "update/StagedCopy.h"
#include "update/TextFetch.h"

#include <memory>
#include <string>
#include <vector>

namespace kurvo {

class FileDownload : private CDownloadEvents {
  public:
    // What the download dialog shows.
    class View {
      public:
        virtual ~View() = default;
        // A file's body is about to arrive; fileSize is its Content-Length, above 0.
        virtual void FileStarting(int32_t fileSize) = 0;
        // A piece of the entry's file has arrived. The view may let window events run, and
        // Stop may come from them.
        virtual void FileProgress(const std::string& entry, int32_t bytesTotal) = 0;
        // A file's transfer has ended, whole or not.
        virtual void FileEnded(bool whole) = 0;
        // Every file is staged and the update is ready.
        virtual void UpdateCompleted() = 0;
    };

    // updateReady is the program's flag of a pending update; it follows the manifest.
    FileDownload(UpdateSource source, MessagePrompts& prompts, View& view, std::string appFolder,
                 bool& updateReady);
    ~FileDownload() override;
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Reads the file list and starts the first file. False, after the incorrect-list message,
    // when the list cannot be downloaded, or after the busy message when an install has begun or
    // another process holds the folder; then nothing is fetched or changed.
    bool Start(const std::string& fileNames, const std::string& version);
    // Ends the run where it is, without a message, leaving nothing of it behind.
    void Stop();
    bool Running() const { return running_; }

    static constexpr int kAttempts = 3;

  private:
    // 0, EBUSY while an install has begun, or the errno of the step that failed. Under lock_.
    int DiscardPendingUpdate();
    void StartEntry();
    void Arrived();
    void SignatureArrived(const std::optional<std::string>& signature);
    void StageEntry(const std::string& signature);
    void Finish();
    // Ends the run as Stop does, then tells the user why.
    void Fail(const std::string& text, const std::string& title);
    void FailLocally(int error);
    const std::string& Entry() const { return entries_[index_]; }

    void Starting(int32_t fileSize, const std::string& header) override;
    void DataArrival(int32_t bytesTotal) override;
    void Error(int16_t number, const std::string& description) override;
    void Completed() override;

    UpdateSource source_;
    MessagePrompts& prompts_;
    View& view_;
    std::string appFolder_;
    bool& updateReady_;
    std::string version_;
    std::vector<std::string> entries_;
    size_t index_ = 0;
    int attempts_ = 0;     // fetches of the current entry so far
    int32_t fileSize_ = 0; // the Content-Length of the current answer
    bool running_ = false; // between Start and the run's end
    std::unique_ptr<CDownload> download_;
    std::unique_ptr<StagedCopy> copy_; // the current entry's copy while it arrives
    TextFetch signatureFetch_;
    std::unique_ptr<FolderLock> lock_; // the program folder's, from Start to the run's end
    UpdateManifest staged_;            // what this run has staged so far
};

} // namespace kurvo
