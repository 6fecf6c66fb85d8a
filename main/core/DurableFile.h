#pragma once
// Writing files so that a crash, a full disk or a refused write never leaves a truncated or
// missing file under the real name.
#include <string>
#include <string_view>

namespace kurvo {

// Writes every byte to fd, going on after short writes and interrupted calls. Returns 0, or the
// errno of the write that failed.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

// Syncs a folder's entries (names made, renamed or removed) to disk; 0 or errno.
int SyncFolder(const std::string& folder);

// Replaces the file at path by one holding exactly bytes. The bytes go to a temporary file in
// the same folder, reach the disk, and only then take the name over; the folder is synced so
// that the new name survives a crash too. The replaced file's mode (and, where the system lets
// us, its owner and group) carries over; a new file gets the umask's usual mode.
//
// A symbolic link is followed to its final target, which is replaced in its own folder, so the
// link stays a link. A file this process may not write is kept: a read-only file is how a
// person protects it, even where the folder would let us replace it.
//
// Returns 0, or the errno of the step that failed; then the file is as it was and no temporary
// file is left behind.
[[nodiscard]] int ReplaceFileDurably(const std::string& path, std::string_view bytes);

} // namespace kurvo
