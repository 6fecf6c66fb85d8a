#pragma once
// A colour as Config.XML, the dialogs and the drawing field hold it: red + 256 * green + 65536 *
// blue.
#include <cstdint>

namespace kurvo {

using Colour = int32_t;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour RGB(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

} // namespace kurvo
