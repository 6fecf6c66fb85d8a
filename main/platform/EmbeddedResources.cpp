#include "platform/EmbeddedResources.h"

#include <algorithm>
#include <cctype>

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

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

std::span<const unsigned char> FindResource(std::string_view type, int id) {
    for (const Resource& resource : kResources)
        if (resource.Id == id && SameName(resource.Type, type))
            return {resource.Bytes, *resource.Size};
    return {};
}

} // namespace kurvo
