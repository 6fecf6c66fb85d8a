// The picture files beside BMP: the PNG holds the BMP's pixels, the SVG and PDF render back (by
// rsvg-convert and pdftoppm, as other programs show them) like the BMP, pass xmllint and
// pdfinfo, stay small on a wide field, and keep each unbroken piece of a curve as one path (in
// the PDF, one subpath of its pen's path).
#include "TempFolder.h"
#include "output/PictureFiles.h"
#include "plot/DrawRun.h"
#include "plot/Grid.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace kurvo {
namespace {

namespace fs = std::filesystem;

constexpr int kField = 325;
constexpr Colour kBlue = RGB(0, 0, 255);

const char* const kStandardFormulas[kSlotCount] = {
    "Sin(X)*5", "X^2/10",   "Sqr(X)*3", "1/X",     "Cos(2X)*X",   "X^3/50-X",   "Tan(X)/4",
    "Abs(X)-5", "Atn(X)*3", "Log(X)*2", "2^(X/3)", "1/(1+X^2)*8", "Sin(X)/X*8",
};

// The thirteen formulas in their slots, each in its own colour, on the field given.
Field Standard(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
    Field state;
    state.MinX = minX, state.MaxX = maxX, state.MinY = minY, state.MaxY = maxY;
    for (int i = 0; i < kSlotCount; ++i) {
        state.Slots[i].Text = kStandardFormulas[i];
        state.Slots[i].Marked = true;
        state.Slots[i].Color = RGB(i * 19, 40 + i * 7, 255 - i * 19);
    }
    return state;
}

Field OneFormula(const std::string& formula) {
    Field state;
    state.Slots[0].Text = formula;
    state.Slots[0].Marked = true;
    state.Slots[0].Color = kBlue;
    return state;
}

// A picture drawn as the main window draws it: into the raster and its recording at once.
struct Drawn {
    Surface Raster{kField, kField};
    VectorPicture Vector{kField, kField};
    explicit Drawn(const Field& state) {
        DrawTee both(Raster, Vector);
        DrawFormulas(state, both, DrawHooks{});
    }
};

struct Case {
    const char* Name;
    Field State;
};
// The pictures users see most: the grid alone, the standard formulas on the default field, and
// on a field whose axes lie on an edge and off the middle; and a wide field with the view's
// options on, whose axis numbers are drawn dot by dot, and without the readable grid, whose
// lines then lie closer than their width.
std::vector<Case> StandardPictures() {
    Field gridAlone;
    Field wide = Standard(-1000, 1000, -10, 10);
    wide.View.AxisNumbers = wide.View.ReadableGrid = true;
    Field dense = Standard(-10, 10, -400, 400);
    dense.View.AxisNumbers = true;
    return {{"grid", gridAlone},
            {"default", Standard(-10, 10, -10, 10)},
            {"offset", Standard(0, 10, -5, 15)},
            {"wide", wide},
            {"dense", dense}};
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

QImage Decoded(const fs::path& png) {
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// Where the rendering holds ink: a pixel plainly off the background, not the faint fringe that
// smoothing leaves beside a line.
bool IsInk(QRgb pixel, Colour background) {
    const uint32_t b = PixelOf(background);
    const auto off = [&](int shift) {
        return std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                        static_cast<int>((b >> shift) & 0xFF));
    };
    return std::max({off(0), off(8), off(16)}) > 48;
}

template <class Pred> bool WithinOnePixel(int x, int y, int width, int height, Pred&& pred) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height &&
                pred(x + dx, y + dy))
                return true;
    return false;
}

// Both ways: the share of the BMP's curve pixels (and apart, of its grid's and axes') with ink of
// the rendering within one pixel, and the share of the rendering's ink with a BMP pixel of a
// curve, the grid or an axis within one.
struct Match {
    double CurvesShown = 1, GridShown = 1, InkExplained = 1;
};
Match Compare(const Picture& bmp, const QImage& rendered, Colour background) {
    const uint32_t back = PixelOf(background), grid = PixelOf(kGridColour);
    const auto inkAt = [&](int x, int y) { return IsInk(rendered.pixel(x, y), background); };
    const auto drawnAt = [&](int x, int y) { return bmp.At(x, y) != back; };
    long curves = 0, shown = 0, grids = 0, gridShown = 0, ink = 0, explained = 0;
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width; ++x) {
            if (bmp.At(x, y) != back && bmp.At(x, y) != grid) {
                ++curves;
                shown += WithinOnePixel(x, y, bmp.Width, bmp.Height, inkAt);
            } else if (bmp.At(x, y) == grid) {
                ++grids;
                gridShown += WithinOnePixel(x, y, bmp.Width, bmp.Height, inkAt);
            }
            if (inkAt(x, y)) {
                ++ink;
                explained += WithinOnePixel(x, y, bmp.Width, bmp.Height, drawnAt);
            }
        }
    Match m;
    if (curves > 0) m.CurvesShown = static_cast<double>(shown) / static_cast<double>(curves);
    if (grids > 0) m.GridShown = static_cast<double>(gridShown) / static_cast<double>(grids);
    if (ink > 0) m.InkExplained = static_cast<double>(explained) / static_cast<double>(ink);
    return m;
}

class PictureFiles : public testing::Test {
  protected:
    fs::path Write(const Drawn& d, const std::string& name) {
        const fs::path path = temp_.Path() / name;
        WritePicture(path, *FormatOfName(path), d.Raster.Image(), d.Vector);
        return path;
    }
    test::TempFolder temp_;
};

TEST_F(PictureFiles, ThePngHoldsTheBmpsPixels) {
    for (const Case& c : StandardPictures()) {
        SCOPED_TRACE(c.Name);
        const Drawn d(c.State);
        const Picture bmp = LoadBitmap(Write(d, std::string(c.Name) + ".bmp"));
        const QImage png = Decoded(Write(d, std::string(c.Name) + ".png"));
        ASSERT_EQ(png.width(), bmp.Width);
        ASSERT_EQ(png.height(), bmp.Height);
        for (int y = 0; y < bmp.Height; ++y)
            for (int x = 0; x < bmp.Width; ++x)
                ASSERT_EQ(png.pixel(x, y), bmp.At(x, y)) << x << "," << y;
    }
}

TEST_F(PictureFiles, SvgAndPdfRenderBackLikeTheBmpAndPassTheirCheckers) {
    for (const Case& c : StandardPictures()) {
        const Drawn d(c.State);
        const Picture bmp = LoadBitmap(Write(d, std::string(c.Name) + ".bmp"));
        const fs::path svg = Write(d, std::string(c.Name) + ".svg");
        const fs::path pdf = Write(d, std::string(c.Name) + ".pdf");
        ASSERT_EQ(Shell("xmllint --noout " + Quoted(svg)), 0) << c.Name;
        ASSERT_EQ(Shell("pdfinfo " + Quoted(pdf)), 0) << c.Name;
        const fs::path fromSvg = temp_.Path() / (std::string(c.Name) + "-svg.png");
        const fs::path fromPdf = temp_.Path() / (std::string(c.Name) + "-pdf");
        ASSERT_EQ(Shell("rsvg-convert -o " + Quoted(fromSvg) + " " + Quoted(svg)), 0);
        ASSERT_EQ(Shell("pdftoppm -r 96 -png -singlefile " + Quoted(pdf) + " " + Quoted(fromPdf)),
                  0);
        for (const fs::path& rendering : {fromSvg, fs::path(fromPdf.string() + ".png")}) {
            SCOPED_TRACE(std::string(c.Name) + " " + rendering.filename().string());
            const QImage image = Decoded(rendering);
            ASSERT_EQ(image.width(), kField) << "the field's size at 96 dots per inch";
            ASSERT_EQ(image.height(), kField);
            const Match m = Compare(bmp, image, kWhite);
            EXPECT_GE(m.CurvesShown, 0.98);
            EXPECT_GE(m.GridShown, 0.98);
            EXPECT_GE(m.InkExplained, 0.98);
        }
    }
    // The sizes the readers take the files at: the field's pixels, 96 to the inch.
    const std::string svg = ReadBytes(temp_.Path() / "grid.svg");
    EXPECT_NE(svg.find("width=\"325px\" height=\"325px\""), std::string::npos);
    const std::string info = temp_.Path() / "info.txt";
    ASSERT_EQ(std::system(("pdfinfo " + Quoted(temp_.Path() / "grid.pdf") + " > " + info).c_str()),
              0);
    EXPECT_NE(ReadBytes(info).find("243.75 x 243.75 pts"), std::string::npos);
}

// The paths of the SVG stroked in the colour given (a dot is filled, not stroked).
int PathsInColour(const std::string& svg, const std::string& rgb) {
    int paths = 0;
    for (size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1))
        paths += svg.compare(svg.find("stroke:", at + 11), 7 + rgb.size() + 1,
                             "stroke:" + rgb + ";") == 0;
    return paths;
}

// The subpaths, each begun by a move, of the SVG's paths stroked in the colour given.
int SubpathsInColour(const std::string& svg, const std::string& rgb) {
    int moves = 0;
    for (size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) {
        const size_t end = svg.find("/>", at), stroke = svg.find("stroke:", at);
        if (stroke > end || svg.compare(stroke, 7 + rgb.size() + 1, "stroke:" + rgb + ";") != 0)
            continue;
        for (size_t m = svg.find("M ", svg.find(" d=\"", at)); m < end; m = svg.find("M ", m + 1))
            ++moves;
    }
    return moves;
}

TEST_F(PictureFiles, EachUnbrokenPieceOfACurveIsOnePath) {
    const struct {
        const char* Formula;
        int Pieces;
    } cases[] = {
        {"1/X", 2},      // broken at the pole, where the curve jumps across the field
        {"Sqr(X)", 1},   // nothing for negative X, then one piece from the first dot on
        {"Tan(X)/4", 7}, // six poles on the default field
        {"X", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula);
        const Drawn d(OneFormula(c.Formula));
        EXPECT_EQ(PathsInColour(EncodeSvg(d.Vector), "rgb(0%,0%,100%)"), c.Pieces);
        // The PDF strokes a pen's pieces as one path, each piece a subpath of its own, as a
        // reader takes it back: no line joins the ends of a break.
        const fs::path pdf = Write(d, "curve.pdf"), back = temp_.Path() / "curve-back.svg";
        ASSERT_EQ(Shell("pdftocairo -svg " + Quoted(pdf) + " " + Quoted(back)), 0);
        EXPECT_EQ(SubpathsInColour(ReadBytes(back), "rgb(0%,0%,100%)"), c.Pieces);
    }
}

TEST_F(PictureFiles, TheStandardFormulasOnAWideFieldGiveSmallFiles) {
    const Drawn d(Standard(-1000, 1000, -10, 10));
    constexpr size_t kLimit = 4 * 1024 * 1024;
    EXPECT_LT(EncodeSvg(d.Vector).size(), kLimit);
    EXPECT_LT(EncodePdf(d.Vector).size(), kLimit);
}

TEST_F(PictureFiles, TheFormatIsNamedByTheExtensionInEitherCase) {
    const struct {
        const char* Name;
        std::optional<PictureFormat> Format;
    } cases[] = {
        {"a.bmp", PictureFormat::Bmp}, {"a.PNG", PictureFormat::Png},
        {"a.Svg", PictureFormat::Svg}, {"dir.x/a.pdf", PictureFormat::Pdf},
        {"a", std::nullopt},           {"a.jpg", std::nullopt},
        {"a.pdf.txt", std::nullopt},   {"bmp", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOfName(c.Name), c.Format) << c.Name;
}

} // namespace
} // namespace kurvo
