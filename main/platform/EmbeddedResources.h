#pragma once
// The resources carried inside Kurvo.exe, looked up by type name (letter case ignored) and id,
// as the program asks for them: FindResource("Updater", 1) gives the built KurvoUpdater.
#include <cstddef>
#include <span>
#include <string_view>

namespace kurvo {

// The resource's bytes; empty when there is none of that type and id.
std::span<const unsigned char> FindResource(std::string_view type, int id);

} // namespace kurvo
