#pragma once
// Where the update's transfers come from and how their answers are trusted: one downloader
// made per transfer, and the publisher's keys. The program uses the built-in source; a test
// hands in downloaders that reach its own server (through the downloader's proxy setting, so
// the built-in URLs are the ones requested) and keys of its own.
#include "http/CDownload.h"
#include "update/UpdateKeys.h"

#include <functional>
#include <memory>
#include <vector>

namespace kurvo {

using DownloadMaker = std::function<std::unique_ptr<CDownload>()>;

struct UpdateSource {
    DownloadMaker MakeDownload;
    // Whether only a version its publisher signed is taken (UpdateSignature.h): its review only
    // with its about.sig, each file only with its .sig, each by one of Keys. A signed source
    // without keys takes nothing.
    bool Signed = false;
    std::vector<update::PublicKey> Keys;
};

// Plain downloaders and the keys built into the program.
UpdateSource BuiltInUpdateSource();

} // namespace kurvo
