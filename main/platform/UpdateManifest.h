#pragma once
// The pending update: one whole version, named by a manifest in the program folder. The
// download writes it durably after the last staged copy has passed its checks; KurvoUpdater
// swaps exactly its entries in, each checked against its size and SHA-256 first, and deletes
// the manifest once every entry is in. A staged copy that no complete manifest names is never
// swapped in: start-up deletes it.
//
// The names in the program folder:
//   NAME_u                             the staged copy of entry NAME, complete and checked
//   .kurvo-download-NAME-XXXXXX        a copy still arriving (never swapped in, deleted at start)
//   .kurvo-update                      the manifest
//
// The manifest's text, one line each, ending in a line feed:
//   Kurvo update manifest 1
//   version VERSION
//   file SIZE SHA256HEX SIGNATURE NAME      (once per entry; SIGNATURE is the base64 of the
//                                            entry's whole .sig file, or "-" when unsigned)
//   end
// A text without its "end" line, with an unknown line, a bad field or a name that is not a
// plain file name (or twice the same) is not a manifest.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kurvo {

inline constexpr const char* kManifestFileName = ".kurvo-update";
inline constexpr const char* kStagedSuffix = "_u";
inline constexpr const char* kTemporaryCopyPrefix = ".kurvo-download-";
// Written by KurvoUpdater before its first rename and removed after the manifest: while it
// exists an install has begun and may have been cut short. It holds the number of attempts.
inline constexpr const char* kInstallMarkerFileName = ".kurvo-installing";

// A name an update may replace: a plain file name, not "Config.XML" in any letter case (the
// user's settings), not the updater's own name, not ending in "_u" (a staged copy's name) and
// not one of the update's own ".kurvo-" files nor a durable writer's temporary of one
// ("..kurvo-update.XXXXXX"), which start-up and the updater delete as leftovers.
bool IsUpdatableName(std::string_view name);

using Sha256 = std::array<uint8_t, 32>;

struct ManifestEntry {
    std::string Name;      // the file's name in the program folder
    uint64_t Size = 0;     // bytes
    Sha256 Hash{};         // SHA-256 of the file's bytes
    std::string Signature; // the entry's .sig text as served, or empty when unsigned
};

struct UpdateManifest {
    std::string Version;
    std::vector<ManifestEntry> Entries;
};

std::string ManifestText(const UpdateManifest& manifest);
std::optional<UpdateManifest> ParseManifest(std::string_view text);

// Writes folder/.kurvo-update durably (temporary file, fsync, rename, fsync of the folder).
// Returns 0 or the errno of the step that failed.
[[nodiscard]] int WriteManifest(const std::string& folder, const UpdateManifest& manifest);
// The manifest in folder, or nothing when there is none or it is not whole and well-formed.
std::optional<UpdateManifest> ReadManifest(const std::string& folder);
// The same, and error tells a manifest that cannot be read (its errno; EINVAL when the path holds
// no regular file) from one that is absent or not whole (0).
std::optional<UpdateManifest> ReadManifest(const std::string& folder, int& error);

// The size and SHA-256 of a regular file, read in pieces; nothing when it cannot be read.
struct FileDigest {
    uint64_t Size = 0;
    Sha256 Hash{};
};
std::optional<FileDigest> DigestFile(const std::string& path);

} // namespace kurvo
