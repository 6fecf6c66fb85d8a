/*
 * Draws points and lines on small surfaces and compares the pixels with positions worked out
 * independently. The mapping tests throw random points close to pixel edges at the surface and
 * check them against a plain formula, once point by point and once as a long curve that gives the
 * surface many chances to skip a pixel. Others pin down what the image, the screen and the changed
 * rectangle each record. The last group saves pictures to a temporary folder and checks the bytes,
 * the replacement of existing files and what a failed save leaves behind.
 */
#include "PixelProbe.h"
#include "TempFolder.h"
#include "core/VbError.h"
#include "plot/Surface.h"

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace kurvo {
namespace {

using test::CountColour;
constexpr Colour kBlack = 0, kBlue = RGB(0, 0, 255);

// Eleven pixels for 0 to 10 make one unit exactly one pixel, so coordinates in the tests that use
// this are pixel indexes, with Y growing downwards.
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
    // The pen of width 2 extends right and down from the point: (3, 3) to (4, 4), not around it.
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
    // 11.5 rounds to pixel 12, past the last one at 10, and the two-pixel pen does not reach back
    // into the field.
    s.PSet(11.5, 5, kBlack);
    s.PSet(5, 1e300, kBlack);
    s.Line(5, -1e300, 5, 1e300, kBlue); // a pole: clipped to the field, not walked pixel by pixel
    // A coordinate that is not a number compares false with everything, so a range check alone can
    // let it through; the whole line has to be dropped, even though its other end is inside.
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
    // Screen pixels are stored row by row, so the index is y * width + x.
    EXPECT_EQ(s.ScreenPixels()[8 * 11 + 8], PixelOf(kBlue)) << "still on show";
    s.Cls();
    // AutoRedraw is still off here, yet Cls empties the image as well as the screen.
    EXPECT_EQ(CountColour(s.Image(), kBlack), 0);
}

TEST(Surface, ScaleWithoutExtentIsRefused) {
    Surface s(5, 5);
    EXPECT_THROW(s.Scale(1, 0, 1, 5), VbError);
    EXPECT_THROW(s.Scale(0, 2, 5, 2), VbError);
}

// The coordinate system by its definition: corners on the centres of the corner pixels,
// rounded to the nearest pixel, a half going up. Independent of how the surface computes it.
struct ExactMapping {
    double x1, y1, x2, y2;
    int width, height;
    long X(double x) const {
        // The floor comes before lround because lround takes halves away from zero: -0.5 would
        // become pixel -1, while floor(-0.5 + 0.5) gives 0, inside the field. Mirrored corners
        // need no special case, since both differences change sign.
        return std::lround(std::floor((x - x1) / (x2 - x1) * (width - 1) + 0.5));
    }
    long Y(double y) const {
        return std::lround(std::floor((y - y1) / (y2 - y1) * (height - 1) + 0.5));
    }
    bool Inside(long px, long py) const { return px >= 0 && py >= 0 && px < width && py < height; }
};

// Units of a point that lands near the edge between two pixels, or anywhere in one, so that
// both the mapping's fast path and its exact fallback are taken.
double NearPixelEdge(std::mt19937_64& rng, double from, double to, int pixels) {
    // n runs from -3 to pixels + 2, so some points fall outside the field on either side.
    const long n = static_cast<long>(rng() % static_cast<unsigned>(pixels + 6)) - 3;
    static constexpr double kOffsets[] = {0,     1e-15, -1e-15, 1e-12, -1e-12, 3e-7,
                                          -3e-7, 2e-6,  -2e-6,  0.25,  -0.25,  0.49};
    // v is a position in pixels, based on the edge between pixels n - 1 and n. With n = 4 an
    // offset of 0 gives 3.5, which belongs to pixel 4, while -1e-12 puts it in pixel 3.
    const double v = static_cast<double>(n) - 0.5 + kOffsets[rng() % std::size(kOffsets)];
    // This is the mapping solved for the unit. Its own rounding may already move the point across
    // the edge, which does no harm: the expected pixel is computed from the returned value, not
    // from n.
    double u = from + v * (to - from) / (pixels - 1);
    // Moves u by up to two representable values in either direction, to reach the doubles right
    // beside an edge.
    for (int steps = static_cast<int>(rng() % 5) - 2; steps != 0; steps += steps < 0 ? 1 : -1)
        u = std::nextafter(u, steps < 0 ? -INFINITY : INFINITY);
    return u;
}

TEST(SurfaceMapping, EveryPointLandsOnThePixelOfTheExactMapping) {
    std::mt19937_64 rng(20261223);
    std::uniform_real_distribution<double> corner(-3e4, 3e4);
    for (int field = 0; field < 300; ++field) {
        const int width = 2 + static_cast<int>(rng() % 400),
                  height = 2 + static_cast<int>(rng() % 400);
        ExactMapping m{corner(rng), corner(rng), corner(rng), corner(rng), width, height};
        // Half of the fields get whole-number corners, the others keep their fractions.
        if (field % 2 == 0)
            m = {std::round(m.x1),
                 std::round(m.y1),
                 std::round(m.x2),
                 std::round(m.y2),
                 width,
                 height};
        if (field % 5 == 0) m.x2 = m.x1 + (m.x2 - m.x1) * 1e-9; // an extent of a few micro-units
        // Rounding can make two corners equal, and Scale throws on a field without extent.
        if (m.x1 == m.x2 || m.y1 == m.y2) continue;
        Surface s(width, height);
        s.SetAutoRedraw(true);
        s.Scale(m.x1, m.y1, m.x2, m.y2);
        for (int point = 0; point < 200; ++point) {
            const double x = NearPixelEdge(rng, m.x1, m.x2, width);
            const double y = NearPixelEdge(rng, m.y1, m.y2, height);
            // A repeat in the same colour would report no change, and the empty rectangle would
            // look like a point outside the field.
            const Colour c = RGB(point, field % 256, 77); // never the last point's colour
            // Empties the record, so that the rectangle taken after the line belongs to this point
            // alone.
            s.TakeChanged();
            s.Line(x, y, x, y, c);
            const PixelRect r = s.TakeChanged();
            const int px = static_cast<int>(m.X(x)), py = static_cast<int>(m.Y(y));
            if (!m.Inside(px, py)) {
                ASSERT_TRUE(r.Empty()) << "field " << field << " point " << x << "," << y;
                continue;
            }
            // Right and Bottom are exclusive: a single pixel at (px, py) ends at px + 1 and py +
            // 1.
            ASSERT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}),
                      (std::vector<int>{px, py, px + 1, py + 1}))
                << "field " << field << " point " << x << "," << y;
            ASSERT_EQ(s.Image().At(px, py), PixelOf(c));
        }
    }
}

// A curve whose samples hop around a few pixels, often staying on one: every segment between
// neighbouring pixels sets exactly its two end pixels, in the segment's colour, whatever the
// surface skips as already set.
TEST(SurfaceMapping, ACurveSetsThePixelsOfItsSegmentsAndNoOthers) {
    std::mt19937_64 rng(7);
    for (int field = 0; field < 100; ++field) {
        const int width = 3 + static_cast<int>(rng() % 60),
                  height = 3 + static_cast<int>(rng() % 60);
        // The random sign mirrors about half of the fields in each direction.
        const double extentX = (rng() % 2 ? 1 : -1) * (1 + static_cast<double>(rng() % 2000)) / 7;
        const double extentY = (rng() % 2 ? 1 : -1) * (1 + static_cast<double>(rng() % 2000)) / 3;
        // Every third field far from 0 and only micro-units wide, where units are coarse in
        // pixels: a pixel is then only a few thousand representable values wide.
        const bool coarse = field % 3 == 0;
        const double x1 = coarse ? 30000.3 : 0, scale = coarse ? 1e-8 : 1;
        ExactMapping m{x1, 0, x1 + extentX * scale, extentY, width, height};
        Surface s(width, height);
        s.SetAutoRedraw(true);
        s.Scale(m.x1, m.y1, m.x2, m.y2);
        std::vector<uint32_t> expected(static_cast<size_t>(width) * height, PixelOf(kWhite));
        // Records the pixel that the exact mapping gives, and ignores points outside just as the
        // surface has to. Later segments overwrite earlier ones, so the order of these calls must
        // match the order of drawing.
        const auto set = [&](double x, double y, Colour c) {
            if (m.Inside(m.X(x), m.Y(y))) expected[m.Y(y) * width + m.X(x)] = PixelOf(c);
        };
        double x = NearPixelEdge(rng, m.x1, m.x2, width),
               y = NearPixelEdge(rng, m.y1, m.y2, height);
        for (int segment = 0; segment < 2000; ++segment) {
            if (segment == 1000) {
                // Halfway the field is rescaled: what the surface knew of the old pixels is void.
                m.x2 = m.x1 + (m.x2 - m.x1) * 1.37, m.y2 *= 0.61;
                // x and y stay in units, so the next segment starts at the same point but usually
                // on another pixel. A surface that still trusted its old pixel would skip one it
                // has to set.
                s.Scale(m.x1, m.y1, m.x2, m.y2);
            }
            double nx, ny;
            // Draws again until the new point is on the same pixel or one of its eight neighbours;
            // a longer segment would need a line algorithm to predict. Keeping x or y always
            // passes its half of the test, so the loop ends even when the rescale has moved the
            // point far outside.
            do {
                nx = rng() % 4 == 0 ? NearPixelEdge(rng, m.x1, m.x2, width) : x;
                ny = rng() % 2 == 0 ? NearPixelEdge(rng, m.y1, m.y2, height) : y;
            } while (std::labs(m.X(nx) - m.X(x)) > 1 || std::labs(m.Y(ny) - m.Y(y)) > 1);
            // About one segment in 50 is blue, so a skip that looks at the position but not at the
            // colour leaves a wrong pixel.
            const Colour c = rng() % 50 == 0 ? kBlue : kBlack;
            s.Line(x, y, nx, ny, c);
            set(x, y, c);
            set(nx, ny, c);
            x = nx, y = ny;
        }
        ASSERT_EQ(s.Image().Pixels, expected) << "field " << field;
    }
}

// A segment that repeats the last one's end pixel sets nothing new, unless something in between
// made that pixel different: each case ends on (3, 5) and says what that pixel shows.
TEST(Surface, RepeatedEndPixelIsRedrawnWhereItsContentChanged) {
    // The action runs between two lines that meet on the pixel. The image and the screen have
    // separate expected colours because they differ once AutoRedraw is off.
    struct Case {
        const char* what;
        std::function<void(Surface&)> between;
        Colour repeatColour;
        Colour image, screen;
    };
    const Case cases[] = {
        {"same colour", [](Surface&) {}, kBlack, kBlack, kBlack},
        {"another colour", [](Surface&) {}, kBlue, kBlue, kBlue},
        {"cleared", [](Surface& s) { s.Cls(); }, kBlack, kBlack, kBlack},
        {"dot over it", [](Surface& s) { s.PSet(3, 5, kBlue); }, kBlack, kBlack, kBlack},
        {"line over it", [](Surface& s) { s.Line(3, 0, 3, 10, kBlue); }, kBlack, kBlack, kBlack},
        {"AutoRedraw off", [](Surface& s) { s.SetAutoRedraw(false); }, kBlue, kBlack, kBlue},
    };
    for (const Case& c : cases) {
        Surface s = Field10();
        s.Line(0, 5, 3, 5, kBlack);
        c.between(s);
        // (3.2, 5.1) rounds to (3, 5), so both ends lie on the pixel where the first line stopped.
        s.Line(3, 5, 3.2, 5.1, c.repeatColour);
        EXPECT_EQ(s.Image().At(3, 5), PixelOf(c.image)) << c.what;
        EXPECT_EQ(s.ScreenPixels()[5 * 11 + 3], PixelOf(c.screen)) << c.what;
    }
    Surface wide = Field10();
    wide.Line(0, 5, 3, 5, kBlack);
    wide.SetDrawWidth(2);
    // The block covers (3, 5) to (4, 6). Skipping it because (3, 5) is already black would leave
    // the other three pixels white.
    wide.Line(3, 5, 3, 5, kBlack);
    EXPECT_EQ(wide.Image().At(4, 6), PixelOf(kBlack)) << "the wider pen's block is drawn whole";
}

TEST(Surface, ChangedPartCoversWhatWasDrawnSinceItWasLastTaken) {
    Surface s = Field10();
    const auto taken = [&] {
        const PixelRect r = s.TakeChanged();
        return std::vector<int>{r.Left, r.Top, r.Right, r.Bottom};
    };
    s.Cls();
    EXPECT_EQ(taken(), (std::vector<int>{0, 0, 11, 11}));
    EXPECT_TRUE(s.TakeChanged().Empty());
    s.Line(2, 3, 5, 4, kBlack);
    s.SetDrawWidth(2);
    s.PSet(9, 1, kBlue);
    // The rectangle encloses both drawings: the line spans columns 2 to 5 and rows 3 to 4, the dot
    // columns 9 to 10 and rows 1 to 2. With exclusive ends that is 2, 1, 11, 5.
    EXPECT_EQ(taken(), (std::vector<int>{2, 1, 11, 5}));
    s.Line(9, 1, 9, 1, kBlue);
    EXPECT_TRUE(s.TakeChanged().Empty()) << "a repeat changes nothing";
    s.Line(-50, -50, -20, -1, kBlack);
    EXPECT_TRUE(s.TakeChanged().Empty()) << "nothing inside the area";
}

class BitmapFile : public ::testing::Test {
  protected:
    // Has to stand before folder_: members are initialised in order of declaration, and folder_ is
    // taken from this one.
    test::TempFolder temp_;
    const std::filesystem::path& folder_ = temp_.Path();
};

TEST_F(BitmapFile, SavedPictureReadsBackInACommonImageReader) {
    // An odd width exercises the four-byte row padding.
    Surface s(13, 7);
    s.SetAutoRedraw(true);
    s.Scale(0, 0, 12, 6);
    s.Line(0, 0, 12, 6, RGB(255, 0, 0));
    // Three different channel values show up a swap of red and blue.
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
    // 13 pixels of 3 bytes are 39, padded to 40 per row; 7 rows and 54 bytes of headers make 334.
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
    // Only the directory may be left; a temporary file from either failed save in this folder
    // would raise the count to 2.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(folder_))
        entries += e.exists();
    EXPECT_EQ(entries, 1);
}

TEST_F(BitmapFile, ExistingFileIsReplaced) {
    const auto path = folder_ / "picture";
    // The stream is a temporary that closes at the end of the statement, so the old content is on
    // disk before the save.
    std::ofstream(path) << "old";
    Surface s(4, 4);
    SavePicture(s.Image(), path);
    EXPECT_EQ(LoadBitmap(path).Width, 4);
}

TEST_F(BitmapFile, ALinkedPictureHasItsTargetReplaced) {
    std::filesystem::create_directory(folder_ / "pictures");
    std::ofstream(folder_ / "pictures" / "latest.bmp") << "old";
    // A relative target is resolved from the folder of the link, not from the working directory.
    std::filesystem::create_symlink("pictures/latest.bmp", folder_ / "link.bmp");
    Surface s(4, 4);
    SavePicture(s.Image(), folder_ / "link.bmp");
    // Had the save replaced the link itself with a file, read_symlink would throw here.
    EXPECT_EQ(std::filesystem::read_symlink(folder_ / "link.bmp"), "pictures/latest.bmp");
    EXPECT_EQ(LoadBitmap(folder_ / "pictures" / "latest.bmp").Width, 4);
}

} // namespace
} // namespace kurvo
