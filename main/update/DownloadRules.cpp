#include "update/DownloadRules.h"

#include "platform/UpdateManifest.h"

#include <set>
#include <string>

namespace kurvo {

std::optional<size_t> FirstRefusedEntry(const FileList& list) {
    std::set<std::string, std::less<>> names;
    for (size_t i = list.First; i < list.Entries.size(); ++i)
        if (!IsUpdatableName(list.Entries[i]) || !names.insert(list.Entries[i]).second) return i;
    return std::nullopt;
}

} // namespace kurvo
