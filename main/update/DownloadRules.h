#pragma once
// What the program downloads of a version, shared with kurvo-cli so that a publisher never
// lists, and verify never passes, what every client would refuse.
#include "update/UpdateProtocol.h"

#include <cstdint>
#include <optional>

namespace kurvo {

// A file's Content-Length is read into 32 signed bits, and an empty body is never whole.
inline constexpr int64_t kLargestUpdateFile = INT32_MAX;

inline bool IsDownloadableSize(int64_t size) {
    return size > 0 && size <= kLargestUpdateFile;
}

// The first entry to be downloaded that the program refuses: a name an update may not replace
// (IsUpdatableName), or a name listed before it. Nothing when every entry may be downloaded;
// an Incorrect list is refused as a whole.
std::optional<size_t> FirstRefusedEntry(const FileList& list);

inline bool IsDownloadableList(const FileList& list) {
    return !list.Incorrect && !FirstRefusedEntry(list);
}

} // namespace kurvo
