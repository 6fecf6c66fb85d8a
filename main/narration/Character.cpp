#include "narration/Character.h"

#include "narration/CharacterFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace kurvo {
namespace {

// The picture with only the chunks that make it up: header, palette, transparency, data and
// end. Text, colour profiles and the like are left out, since the decoder would unpack and
// keep them at whatever size they claim; nothing when a chunk declares more bytes than follow.
std::optional<std::string> PictureChunks(std::string_view png) {
    constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
    constexpr std::string_view kKept[] = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
    if (!png.starts_with(kSignature)) return std::nullopt;
    std::string picture(kSignature);
    for (size_t at = kSignature.size(); at < png.size();) {
        if (png.size() - at < 12) return std::nullopt;
        uint32_t length = 0;
        for (size_t i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(png[at + i]);
        if (length > png.size() - at - 12) return std::nullopt;
        const std::string_view chunk = png.substr(at, 12 + length);
        const std::string_view type = chunk.substr(4, 4);
        if (std::find(std::begin(kKept), std::end(kKept), type) != std::end(kKept))
            picture += chunk;
        if (type == "IEND") return picture;
        at += chunk.size();
    }
    return std::nullopt;
}

std::optional<QImage> DecodeFrame(const std::string& file) {
    const std::optional<std::string> png = PictureChunks(file);
    if (!png) return std::nullopt;
    QByteArray bytes = QByteArray::fromRawData(png->data(), static_cast<qsizetype>(png->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // The size comes from the picture's header, before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxCharacterPixels ||
        size.height() > kMaxCharacterPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

std::string EncodeFrame(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::optional<Character> LoadCharacter(const std::string& path) {
    const std::optional<CharacterFile> file = ReadCharacterFile(path);
    if (!file) return std::nullopt;
    Character character;
    character.Name = QString::fromStdString(file->Name);
    character.Voice = {file->Voice, file->Pitch, file->Rate};
    for (const std::string& png : file->Frames) {
        std::optional<QImage> frame = DecodeFrame(png);
        if (!frame || (!character.Frames.empty() && frame->size() != character.Frames[0].size()))
            return std::nullopt;
        character.Frames.push_back(std::move(*frame));
    }
    return character;
}

} // namespace kurvo
