#include "update/FileDownload.h"

#include "core/DurableFile.h"
#include "core/VbError.h"
#include "http/HttpText.h"
#include "platform/PendingUpdate.h"
#include "update/DownloadRules.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateRequests.h"
#include "update/UpdateSignature.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kurvo {
namespace {

constexpr int kStatusOK = 200;

} // namespace

FileDownload::FileDownload(UpdateSource source, MessagePrompts& prompts, View& view,
                           std::string appFolder, bool& updateReady)
    : source_(std::move(source)), prompts_(prompts), view_(view), appFolder_(std::move(appFolder)),
      updateReady_(updateReady), signatureFetch_(source_.MakeDownload) {}

FileDownload::~FileDownload() {
    Stop();
}

bool FileDownload::Start(const std::string& fileNames, const std::string& version) {
    const FileList list = ReadFileList(fileNames);
    if (!IsDownloadableList(list)) {
        prompts_.Message("The list of files to be downloaded is incorrectly populated!\r\n" +
                             PleaseContact() + "!",
                         vbOKOnly | vbCritical, "Incorrect file list!");
        return false;
    }
    // The folder is this run's until it ends: a second Kurvo's start would delete its copies,
    // which no manifest names yet, and an updater's checks would see them replaced.
    lock_ = std::make_unique<FolderLock>(appFolder_, false);
    if (const int error = lock_->Held() ? DiscardPendingUpdate() : EBUSY; error == EBUSY) {
        lock_.reset();
        prompts_.Message("An update is still being installed. Please start Kurvo again to "
                         "finish it!",
                         vbOKOnly | vbCritical, "Update Error!");
        return false;
    } else if (error != 0) {
        lock_.reset();
        FailLocally(error);
        return false;
    }
    version_ = version;
    attempts_ = 0;
    entries_ = list.Entries;
    index_ = list.First;
    staged_ = {version, {}};
    running_ = true;
    StartEntry();
    return true;
}

// Its copies would be replaced by this run's, beneath a manifest that still names the old
// ones: the manifest goes first, and durably.
int FileDownload::DiscardPendingUpdate() {
    // An install that has begun is finished by the updater, never undone here. Checked under the
    // folder's lock, so that no updater begins one after it.
    if (access((appFolder_ + kInstallMarkerFileName).c_str(), F_OK) == 0) return EBUSY;
    const auto pending = ReadManifest(appFolder_);
    const std::string manifest = appFolder_ + kManifestFileName;
    if (unlink(manifest.c_str()) != 0 && errno != ENOENT) return errno;
    if (const int error = SyncFolder(appFolder_); error != 0) return error;
    updateReady_ = false;
    if (pending)
        for (const ManifestEntry& entry : pending->Entries)
            unlink((appFolder_ + entry.Name + kStagedSuffix).c_str());
    return 0;
}

void FileDownload::Stop() {
    if (!running_) return;
    running_ = false;
    download_.reset();
    signatureFetch_.Cancel();
    copy_.reset();
    for (const ManifestEntry& entry : staged_.Entries)
        unlink((appFolder_ + entry.Name + kStagedSuffix).c_str());
    staged_.Entries.clear();
    lock_.reset(); // only once nothing of the run is left
}

void FileDownload::Fail(const std::string& text, const std::string& title) {
    Stop();
    prompts_.Message(text, vbOKOnly | vbCritical, title);
}

void FileDownload::FailLocally(int error) {
    Fail("An error occured!\r\n" + std::to_string(kErrPathFileAccess) + " - " +
             std::strerror(error),
         "Error!");
}

void FileDownload::StartEntry() {
    if (!copy_) {
        int error = 0;
        copy_ = StagedCopy::Reserve(appFolder_, Entry(), error);
        if (!copy_) {
            FailLocally(error);
            return;
        }
    }
    ++attempts_;
    fileSize_ = 0;
    // The downloader of the last attempt may be the one whose handler runs this: it tolerates
    // being released inside its own event.
    download_ = source_.MakeDownload();
    download_->SetEvents(this);
    download_->Download(FileURL(source_.BaseURL, version_, Entry()), copy_->TemporaryPath(), true);
}

void FileDownload::Starting(int32_t fileSize, const std::string& header) {
    // An error page, or a body without a length to check it against, is no file: fetched again
    // like a short one, without taking its body.
    if (http::ResponseStatus(header) != kStatusOK || !IsDownloadableSize(fileSize)) {
        download_->Cancel();
        Arrived();
        return;
    }
    fileSize_ = fileSize;
    view_.FileStarting(fileSize);
}

void FileDownload::DataArrival(int32_t bytesTotal) {
    view_.FileProgress(Entry(), bytesTotal);
}

void FileDownload::Error(int16_t number, const std::string& description) {
    Fail("An error occured!\r\n" + std::to_string(number) + " - " + description, "Error!");
}

void FileDownload::Completed() {
    Arrived();
}

void FileDownload::Arrived() {
    const auto size = fileSize_ > 0 ? copy_->SyncedSize() : std::nullopt;
    const bool whole = size && *size == static_cast<uint64_t>(fileSize_);
    view_.FileEnded(whole);
    if (!running_) return;
    if (!whole) {
        if (attempts_ < kAttempts) {
            StartEntry();
            return;
        }
        Fail("The file '" + Entry() + "' did not arrive whole in " + std::to_string(kAttempts) +
                 " attempts!\r\n" + PleaseContact() + "!",
             "Error!");
        return;
    }
    attempts_ = 0;
    download_.reset();
    if (!source_.Signed) {
        StageEntry({});
        return;
    }
    signatureFetch_.Fetch(
        SignatureURL(source_.BaseURL, version_, Entry()),
        [this](const std::optional<std::string>& signature) { SignatureArrived(signature); });
}

void FileDownload::SignatureArrived(const std::optional<std::string>& signature) {
    if (signature && update::VerifyUpdateFile(source_.Keys, version_, Entry(),
                                              copy_->TemporaryPath(), *signature)) {
        StageEntry(*signature);
        return;
    }
    Fail("The file '" + Entry() + "' of version " + version_ +
             " is not signed by the publisher of Kurvo.",
         "Update Error!");
}

void FileDownload::StageEntry(const std::string& signature) {
    const auto digest = DigestFile(copy_->TemporaryPath());
    if (!digest) {
        FailLocally(EIO);
        return;
    }
    if (const int error = copy_->Stage(); error != 0) {
        FailLocally(error);
        return;
    }
    copy_.reset();
    staged_.Entries.push_back({Entry(), digest->Size, digest->Hash, signature});
    if (index_ + 1 < entries_.size()) {
        ++index_;
        StartEntry();
        return;
    }
    Finish();
}

void FileDownload::Finish() {
    // The copies' names reach the disk before the manifest that names them.
    int error = SyncFolder(appFolder_);
    if (error == 0) error = WriteManifest(appFolder_, staged_);
    if (error != 0 || !ReadManifest(appFolder_)) {
        unlink((appFolder_ + kManifestFileName).c_str());
        FailLocally(error != 0 ? error : EINVAL);
        return;
    }
    running_ = false;
    staged_.Entries.clear();
    lock_.reset();
    updateReady_ = true;
    view_.UpdateCompleted();
}

} // namespace kurvo
