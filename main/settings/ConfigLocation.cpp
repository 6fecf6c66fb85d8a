#include "settings/ConfigLocation.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

constexpr const char* kConfigName = "Config.XML";

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

} // namespace

ConfigLocation ChooseConfigLocation(const std::string& appFolder, const char* xdgConfigHome,
                                    const char* home) {
    const std::string beside = appFolder + kConfigName;
    std::string base;
    if (IsAbsolute(xdgConfigHome))
        base = xdgConfigHome;
    else if (IsAbsolute(home))
        base = std::string(home) + "/.config";
    // A folder that can be written keeps its Config.XML, whoever runs the program; so does one
    // that cannot be checked for another reason (gone, say), as it always has.
    const bool refused = ::access(appFolder.c_str(), W_OK) != 0 &&
                         (errno == EACCES || errno == EROFS || errno == EPERM);
    if (base.empty() || !refused) return {beside, beside};
    const std::string own = base + "/kurvo/" + kConfigName;
    std::error_code ignored;
    return {std::filesystem::exists(own, ignored) ? own : beside, own};
}

int MakeConfigFolders(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return 0;
    if (const int parent = MakeConfigFolders(folder.string()); parent != 0) return parent;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

} // namespace kurvo
