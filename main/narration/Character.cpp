#include "narration/Character.h"

#include "narration/CharacterFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace kurvo {
namespace {

std::optional<QImage> DecodeFrame(const std::string& png) {
    QByteArray bytes = QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size()));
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
