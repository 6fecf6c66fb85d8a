#pragma once
// Where the update's transfers come from and how their answers are trusted: the server's base
// URL, one downloader made per transfer, and the publisher's keys. The program's shell hands
// the built-in source to the update dialogs; a test hands in a source that reaches its own
// server (by its base URL, or through the downloader's proxy setting, so that the built-in
// URLs are the ones requested) and keys of its own.
#include "http/CDownload.h"
#include "update/UpdateKeys.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kurvo {

using DownloadMaker = std::function<std::unique_ptr<CDownload>()>;

struct UpdateSource {
    // Ends in "/"; every request's URL begins with it (UpdateRequests.h).
    std::string BaseURL;
    DownloadMaker MakeDownload;
    // Whether only a version its publisher signed is taken (UpdateSignature.h): its review only
    // with its about.sig, each file only with its .sig, each by one of Keys. A signed source
    // without keys takes nothing.
    bool Signed = false;
    std::vector<update::PublicKey> Keys;
};

// The base URL, plain downloaders and the keys built into the program.
UpdateSource BuiltInUpdateSource();

} // namespace kurvo
