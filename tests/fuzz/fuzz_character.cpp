// Any bytes as a character file: the reader rejects them or gives back fields within the
// declared bounds, from which the writer makes the same bytes again; LoadCharacter, reading the
// same bytes from a file, loads exactly the files the reader takes whose pictures are PNGs of
// one size within the limit. A second load has every chunk checksum of the pictures made
// right, so that changed picture headers and data reach the decoder instead of its checksum
// test.
#include "FuzzCheck.h"
#include "PngChunk.h"
#include "TempFolder.h"
#include "narration/Character.h"
#include "narration/CharacterFile.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

namespace {

using kurvo::fuzz::Fail;

// Every whole chunk after the PNG signature gets the checksum of its type and data.
void RepairChecksums(std::string& png) {
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = 0;
        for (size_t i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(png[at + i]);
        if (length > png.size() - at - 12) return;
        png.replace(at + 8 + length, 4,
                    kurvo::test::BigEndian(
                        kurvo::test::Crc32(std::string_view(png).substr(at + 4, 4 + length))));
        at += 12 + length;
    }
}

void CheckBounds(const kurvo::CharacterFile& file, std::string_view bytes) {
    if (file.Name.empty() || file.Name.size() > 64 || file.Voice.empty() ||
        file.Voice.size() > 64 || file.Pitch < 0 || file.Pitch > 100 || file.Rate < 80 ||
        file.Rate > 450 || file.Frames.size() < 2 || file.Frames.size() > kurvo::kMaxFrames)
        Fail("a field outside its bounds");
    size_t total = 8 + 1 + 1 + file.Name.size() + 1 + file.Voice.size() + 1 + 2 + 1;
    for (const std::string& frame : file.Frames) {
        if (frame.empty() || frame.size() > kurvo::kMaxFrameBytes) Fail("a frame out of bounds");
        total += 4 + frame.size();
    }
    if (total != bytes.size()) Fail("the fields do not add up to the file");
    if (kurvo::WriteCharacterFile(file) != bytes) Fail("the file does not write back the same");
}

void CheckLoaded(const std::optional<kurvo::Character>& character,
                 const kurvo::CharacterFile& file) {
    if (!character) return;
    if (character->Name != QString::fromStdString(file.Name) ||
        character->Voice.Name != file.Voice || character->Voice.Pitch != file.Pitch ||
        character->Voice.Rate != file.Rate || character->Frames.size() != file.Frames.size())
        Fail("the character is not its file");
    const QSize size = character->Frames[0].size();
    if (size.isEmpty() || size.width() > kurvo::kMaxCharacterPixels ||
        size.height() > kurvo::kMaxCharacterPixels)
        Fail("a picture outside the size limit");
    for (const QImage& frame : character->Frames)
        if (frame.size() != size || frame.format() != QImage::Format_ARGB32_Premultiplied)
            Fail("pictures of different sizes or formats");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_character";
    static char* argv[] = {name, nullptr};
    static const QCoreApplication app(argc, argv);
    // The decoder's complaints about broken pictures are expected here, by the thousand.
    static const auto quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;
    static const kurvo::test::TempFolder folder(kurvo::test::TempFolder::InMemory());
    static const std::string path = (folder.Path() / "Genie.acs").string();
    const std::string_view bytes = kurvo::fuzz::Bytes(data, size);

    const std::optional<kurvo::CharacterFile> file = kurvo::ParseCharacterFile(bytes);
    if (file) CheckBounds(*file, bytes);
    kurvo::test::WriteFile(path, std::string(bytes));
    if (kurvo::ReadCharacterFile(path).has_value() != file.has_value())
        Fail("the file reader and the byte reader disagree");
    const std::optional<kurvo::Character> character = kurvo::LoadCharacter(path);
    if (character && !file) Fail("a character from a file the reader rejects");
    if (!file) return 0;
    CheckLoaded(character, *file);

    kurvo::CharacterFile repaired = *file;
    for (std::string& frame : repaired.Frames)
        RepairChecksums(frame);
    kurvo::test::WriteFile(path, kurvo::WriteCharacterFile(repaired));
    CheckLoaded(kurvo::LoadCharacter(path), repaired);
    return 0;
}
