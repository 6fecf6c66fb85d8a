#include "platform/EmbeddedResources.h"

#include "core/Text.h"

extern const unsigned char kUpdaterBytes[];
extern const std::size_t kUpdaterBytesSize;

namespace kurvo {
namespace {

struct Resource {
    std::string_view Type;
    int Id;
    const unsigned char* Bytes;
    const std::size_t* Size;
};

const Resource kResources[] = {
    {"UPDATER", 1, kUpdaterBytes, &kUpdaterBytesSize},
};

} // namespace

std::span<const unsigned char> FindResource(std::string_view type, int id) {
    for (const Resource& resource : kResources)
        if (resource.Id == id && EqualIgnoringCase(resource.Type, type))
            return {resource.Bytes, *resource.Size};
    return {};
}

} // namespace kurvo
