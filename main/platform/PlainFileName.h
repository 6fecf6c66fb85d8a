#pragma once
// A name that stands for one file directly in a folder, the same on every file system Kurvo
// runs on: not empty, not "." or "..", without "/", "\" or control characters.
#include <algorithm>
#include <string_view>

namespace kurvo {

inline bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
           });
}

} // namespace kurvo
