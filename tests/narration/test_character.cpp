// Loading a character: its pictures are decoded within the bounds of the file, whatever the
// chunks around the picture data declare or hold.
#include "PngChunk.h"
#include "TempFolder.h"
#include "narration/Character.h"
#include "narration/CharacterFile.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kurvo {
namespace {

// The picture with the chunks put right after its header chunk.
std::string WithChunks(const std::string& png, const std::string& chunks) {
    constexpr size_t kAfterHeader = 8 + 25;
    return png.substr(0, kAfterHeader) + chunks + png.substr(kAfterHeader);
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(Character, TextChunksOfThePicturesCostNoMemory) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const std::string png = EncodeFrame(image);
    // 7.9 MB of text in 8 KB, eight times in each picture.
    const QByteArray text(7'900'000, 'x');
    const std::string compressed = qCompress(text, 9).mid(4).toStdString();
    std::string bombs;
    for (int i = 0; i < 8; ++i)
        bombs += test::PngChunk("zTXt", std::string("Comment\0\0", 9) + compressed);
    const CharacterFile file{"Genie", "en+m3", 35, 160, {WithChunks(png, bombs), png}};

    test::TempFolder folder;
    const auto path = folder.Path() / "Genie.acs";
    test::WriteFile(path, WriteCharacterFile(file));
    const long before = PeakKiB();
    const std::optional<Character> character = LoadCharacter(path.string());
    const long grown = PeakKiB() - before;
    ASSERT_TRUE(character);
    EXPECT_EQ(character->Frames[0].size(), QSize(4, 4));
    EXPECT_EQ(character->Frames[0].pixel(1, 1), QColor(Qt::blue).rgb());
    EXPECT_LT(grown, 32 * 1024) << "KiB for a file of " << std::filesystem::file_size(path);
}

// A chunk may declare up to 2 GiB; one that declares more than its picture holds is no PNG.
TEST(Character, AChunkLongerThanItsPictureIsRefused) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const std::string png = EncodeFrame(image);
    std::string lying = test::PngChunk("tEXt", "Title\0Genie");
    lying.replace(0, 4, test::BigEndian(0x7FFFFFF0u));
    test::TempFolder folder;
    const auto path = folder.Path() / "Genie.acs";
    test::WriteFile(path,
                    WriteCharacterFile({"Genie", "en+m3", 35, 160, {WithChunks(png, lying), png}}));
    EXPECT_FALSE(LoadCharacter(path.string()));
    test::WriteFile(path, WriteCharacterFile({"Genie", "en+m3", 35, 160, {png, png}}));
    EXPECT_TRUE(LoadCharacter(path.string()));
}

} // namespace
} // namespace kurvo
