#include "widgets/SkinPictures.h"

#include <array>

namespace kurvo {
namespace {

using Column = std::array<QRgb, kSkinHeight>;

// The slice's colours from the top row to the bottom row: blue, pink, red, sea green, amber,
// lime green.
constexpr std::array<Column, kSkinCount> kColumns = {{
    {0x195AAD, 0xDEE6F7, 0xC5D6EF, 0xADCEEF, 0x9CC5EF, 0x9CC5EF, 0x94C5EF, 0x9CCEEF, 0xB5DEF7,
     0xC5EFFF, 0xA5C5D6, 0x999999},
    {0xD6217B, 0xFFDEEF, 0xFFC5DE, 0xFFADCE, 0xFF9CC5, 0xFF8CB5, 0xFF84AD, 0xF7849C, 0xF794A5,
     0xF79CA5, 0xCE8C8C, 0x999999},
    {0xBD1919, 0xFFDEDE, 0xF7C5C5, 0xF7ADAD, 0xEF9494, 0xEF8C8C, 0xEF7B7B, 0xEF7B7B, 0xF78C8C,
     0xF79C9C, 0xCE8C8C, 0x999999},
    {0x006B4A, 0xEAEDF4, 0xBDDED6, 0xA5D6C5, 0x94CEBD, 0x8CCEBD, 0x8CD6BD, 0x94DEC5, 0xADEFDE,
     0xBDFFE6, 0x9CD6C5, 0x999999},
    {0x897D7C, 0xA78F90, 0xF7E7DE, 0xE5A444, 0xE9A32C, 0xFACD53, 0xECEC75, 0xE8FF8F, 0xFFFE81,
     0xB3A544, 0x505F59, 0xA6A4A8},
    {0x666666, 0x999999, 0xD8EAD6, 0x74B443, 0x6FB830, 0xA5E969, 0xBBED70, 0xEDFB88, 0xC5FF74,
     0x82A650, 0x61575D, 0x999999},
}};

constexpr QRgb kCorner = 0xF4F4F4;

QImage Picture() {
    QImage picture(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    picture.fill(kCorner);
    return picture;
}

QImage Section(const Column& column) {
    QImage picture = Picture();
    for (int x = 0; x < kSkinWidth; ++x)
        for (int y = 0; y < kSkinHeight; ++y)
            picture.setPixel(x, y, column[y] | 0xFF000000);
    return picture;
}

// The outline runs down the outer column in the top row's colour, then the bottom row's, and
// turns in at the two rows next to each corner.
QImage LeftEnd(const Column& column) {
    QImage picture = Section(column);
    const QRgb top = column.front() | 0xFF000000;
    const QRgb bottom = column.back() | 0xFF000000;
    const int last = kSkinHeight - 1;
    for (int y = 0; y < kSkinHeight; ++y) {
        const bool corner = y < 2 || y > last - 2;
        picture.setPixel(0, y, corner ? kCorner : y < kSkinHeight / 2 ? top : bottom);
    }
    picture.setPixel(1, 0, kCorner);
    picture.setPixel(1, 1, top);
    picture.setPixel(1, last - 1, bottom);
    picture.setPixel(1, last, kCorner);
    return picture;
}

std::array<SkinPictures, kSkinCount> MakeSkins() {
    std::array<SkinPictures, kSkinCount> skins;
    for (int i = 0; i < kSkinCount; ++i) {
        skins[i].Left = LeftEnd(kColumns[i]);
        skins[i].Section = Section(kColumns[i]);
        skins[i].Right = skins[i].Left.mirrored(true, false);
    }
    return skins;
}

} // namespace

const SkinPictures& SkinPicturesOf(int skin) {
    static const std::array<SkinPictures, kSkinCount> skins = MakeSkins();
    return skins.at(static_cast<size_t>(skin));
}

} // namespace kurvo
