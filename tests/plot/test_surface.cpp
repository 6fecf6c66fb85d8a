#include "PixelProbe.h"
#include "TempFolder.h"
#include "core/VbError.h"
#include "plot/Surface.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

using test::CountColour;
constexpr Colour kBlack = 0, kBlue = RGB(0, 0, 255);

Surface Field10() {
    Surface s(11, 11);
    s.Scale(0, 0, 10, 10);
    s.SetAutoRedraw(true);
    return s;
}

TEST(Surface, LineCoversBothEndsAndWidthTwoCoversTwoPixels) {
    Surface s = Field10();
    s.Line(0, 5, 10, 5, kBlack);
    Picture p = s.Image();
    EXPECT_TRUE(test::RowIs(p, 5, kBlack));
    EXPECT_EQ(CountColour(p, kBlack), 11);

    s.Cls();
    s.SetDrawWidth(2);
    s.PSet(3, 3, kBlue);
    p = s.Image();
    EXPECT_EQ(CountColour(p, kBlue), 4);
    EXPECT_EQ(p.At(3, 3), PixelOf(kBlue));
    EXPECT_EQ(p.At(4, 4), PixelOf(kBlue));
}

TEST(Surface, MirroredScaleMapsCornersAsGiven) {
    Surface s(11, 11);
    s.SetAutoRedraw(true);
    s.Scale(10, 10, 0, 0); // X grows to the left, Y upwards
    s.PSet(10, 10, kBlack);
    s.PSet(0, 0, kBlue);
    const Picture p = s.Image();
    EXPECT_EQ(p.At(0, 0), PixelOf(kBlack));
    EXPECT_EQ(p.At(10, 10), PixelOf(kBlue));
    EXPECT_LT(s.ScaleWidth(), 0);
}

TEST(Surface, DrawingWhollyOutsideDrawsNothingAndFarPointsAreClipped) {
    Surface s = Field10();
    s.SetDrawWidth(2);
    s.Line(-50, -50, -20, -1, kBlack);
    s.PSet(11.5, 5, kBlack);
    s.PSet(5, 1e300, kBlack);
    s.Line(5, -1e300, 5, 1e300, kBlue); // a pole: clipped to the field, not walked pixel by pixel
    s.Line(0, std::nan(""), 3, 3, kBlack);
    const Picture p = s.Image();
    EXPECT_EQ(CountColour(p, kBlack), 0);
    EXPECT_TRUE(test::ColumnIs(p, 5, kBlue));
    EXPECT_TRUE(test::ColumnIs(p, 6, kBlue));
}

TEST(Surface, ColourOmittedUsesForeColor) {
    Surface s = Field10();
    s.SetForeColor(kBlue);
    s.Line(0, 0, 10, 10);
    EXPECT_EQ(CountColour(s.Image(), kBlue), 11);
}

TEST(Surface, ImageHoldsOnlyWhatWasDrawnWithAutoRedrawOn) {
    Surface s = Field10();
    s.PSet(1, 1, kBlack);
    s.SetAutoRedraw(false);
    s.PSet(8, 8, kBlue);
    const Picture p = s.Image();
    EXPECT_EQ(p.At(1, 1), PixelOf(kBlack));
    EXPECT_EQ(p.At(8, 8), PixelOf(kWhite));
    EXPECT_EQ(s.ScreenPixels()[8 * 11 + 8], PixelOf(kBlue)) << "still on show";
    s.Cls();
    EXPECT_EQ(CountColour(s.Image(), kBlack), 0);
}

TEST(Surface, ScaleWithoutExtentIsRefused) {
    Surface s(5, 5);
    EXPECT_THROW(s.Scale(1, 0, 1, 5), VbError);
    EXPECT_THROW(s.Scale(0, 2, 5, 2), VbError);
}

class BitmapFile : public ::testing::Test {
  protected:
    test::TempFolder temp_;
    const std::filesystem::path& folder_ = temp_.Path();
};

TEST_F(BitmapFile, SavedPictureReadsBackInACommonImageReader) {
    // An odd width exercises the four-byte row padding.
    Surface s(13, 7);
    s.SetAutoRedraw(true);
    s.Scale(0, 0, 12, 6);
    s.Line(0, 0, 12, 6, RGB(255, 0, 0));
    s.PSet(12, 0, RGB(1, 2, 3));
    const auto path = folder_ / "pic.bmp";
    SavePicture(s.Image(), path);

    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path.string()), "BMP"));
    ASSERT_EQ(image.width(), 13);
    ASSERT_EQ(image.height(), 7);
    const Picture p = s.Image();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(image.pixel(x, y), p.At(x, y)) << x << "," << y;
    EXPECT_EQ(LoadBitmap(path).Pixels, p.Pixels);
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 7u * 40u);
}

TEST_F(BitmapFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    Surface s(4, 4);
    const auto missing = folder_ / "no-such-folder" / "pic.bmp";
    EXPECT_THROW(SavePicture(s.Image(), missing), VbError);

    // A directory in the way: the new picture cannot take its place, and it stays.
    std::filesystem::create_directory(folder_ / "taken");
    EXPECT_THROW(SavePicture(s.Image(), folder_ / "taken"), VbError);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "taken"));
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(folder_))
        entries += e.exists();
    EXPECT_EQ(entries, 1);
}

TEST_F(BitmapFile, ExistingFileIsReplaced) {
    const auto path = folder_ / "picture";
    std::ofstream(path) << "old";
    Surface s(4, 4);
    SavePicture(s.Image(), path);
    EXPECT_EQ(LoadBitmap(path).Width, 4);
}

TEST_F(BitmapFile, ALinkedPictureHasItsTargetReplaced) {
    std::filesystem::create_directory(folder_ / "pictures");
    std::ofstream(folder_ / "pictures" / "latest.bmp") << "old";
    std::filesystem::create_symlink("pictures/latest.bmp", folder_ / "link.bmp");
    Surface s(4, 4);
    SavePicture(s.Image(), folder_ / "link.bmp");
    EXPECT_EQ(std::filesystem::read_symlink(folder_ / "link.bmp"), "pictures/latest.bmp");
    EXPECT_EQ(LoadBitmap(folder_ / "pictures" / "latest.bmp").Width, 4);
}

} // namespace
} // namespace kurvo
