#pragma once
// Where a build of Kurvo takes its updates from (UpdateSource.h says how the update server is
// reached and trusted). A build installed by a system package cannot replace its own files
// (they belong to the package manager), so it is built with KURVO_SELF_UPDATE=OFF and its
// Update button points to the package manager instead.

namespace kurvo {

enum class UpdateChannel { UpdateServer, PackageManager };

// The choice this build was configured with.
UpdateChannel BuiltUpdateChannel();

inline constexpr const char* kPackageManagerUpdates =
    "This copy of Kurvo was installed by a system package. Its updates come from the system's "
    "package manager.";

} // namespace kurvo
