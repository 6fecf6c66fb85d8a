#pragma once
// Where the update's transfers come from and how their answers are trusted: one downloader
// made per transfer, the publisher's key, and the check of the review answer. The program uses
// the built-in source; a test hands in downloaders that reach its own server (through the
// downloader's proxy setting, so the built-in URLs are the ones requested).
#include "http/CDownload.h"

#include <functional>
#include <memory>
#include <string>

namespace kurvo {

using DownloadMaker = std::function<std::unique_ptr<CDownload>()>;

struct UpdateSource {
    DownloadMaker MakeDownload;
    // The publisher's public key (base64); empty when updates are not signed.
    std::string PublicKey;
    // Whether the review answer of a version may be read; unset: every answer may.
    std::function<bool(const std::string& version, const std::string& answer)> VerifyReview;
};

// Plain downloaders and the key built into the program.
UpdateSource BuiltInUpdateSource();

} // namespace kurvo
