#pragma once
// Designed places and sizes are in twips; the screen measures 15 twips to a pixel (96 dpi).
namespace kurvo {

constexpr int Px(int twips) {
    return twips / 15;
}

} // namespace kurvo
