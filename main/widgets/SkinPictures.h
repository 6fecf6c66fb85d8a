#pragma once
// The six skins of the progress bar, each three 4 x 12 pictures (left end, middle slice, right
// end) drawn from one column of colours per skin: the slice repeats it, the left end rounds it
// off with an outline and near-white corners, and the right end mirrors the left.
#include <QImage>

namespace kurvo {

inline constexpr int kSkinCount = 6;
inline constexpr int kSkinWidth = 4;
inline constexpr int kSkinHeight = 12;

struct SkinPictures {
    QImage Left;
    QImage Section;
    QImage Right;
};

// The pictures of skin 0 to 5.
const SkinPictures& SkinPicturesOf(int skin);

} // namespace kurvo
