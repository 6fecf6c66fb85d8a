// PNG, SVG and PDF through cairo: its PNG writer for the pixels, its SVG and PDF surfaces for
// the vector recording, which lay out every stroke they are given as a path of their own.
#include "output/PictureFiles.h"

#include "core/DurableFile.h"
#include "core/VbError.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace kurvo {
namespace {

// A PDF page is measured in points, 72 to the inch; the field's pixels are 96 to the inch.
constexpr double kPointsPerPixel = 72.0 / 96.0;

struct SurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using CairoContext = std::unique_ptr<cairo_t, ContextCloser>;

// No exception may pass through cairo's C frames: a file that outgrows memory becomes the
// surface's error, which Check reports like any other.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) noexcept {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    } catch (const std::length_error&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

void Check(cairo_status_t status, const char* source) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw VbError(status == CAIRO_STATUS_NO_MEMORY ? kErrOutOfMemory : kErrInternal, source,
                      cairo_status_to_string(status));
}

// The pen in force on a context, set only when it changes, as each change costs a file a style
// and cairo a pattern. In a PDF, the pieces drawn one after another in one pen also share one
// path, stroked when the pen changes: the ink is the same, and the file and cairo's work per
// stroke shrink by the number of pieces. An SVG strokes each piece as a path of its own, for
// programs that edit them one by one.
class Painter {
  public:
    Painter(cairo_t* cr, bool pathPerPiece) : cr_(cr), pathPerPiece_(pathPerPiece) {}
    cairo_t* Context() const { return cr_; }
    void SetColour(Colour c) {
        if (hasColour_ && c == colour_) return;
        Flush();
        const auto v = static_cast<uint32_t>(c);
        cairo_set_source_rgb(cr_, (v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0,
                             ((v >> 16) & 0xFF) / 255.0);
        colour_ = c;
        hasColour_ = true;
    }
    void SetWidth(double width) {
        if (width == width_) return;
        Flush();
        cairo_set_line_width(cr_, width);
        width_ = width;
    }
    // The end of a piece's lines.
    void EndPiece() {
        if (pathPerPiece_)
            cairo_stroke(cr_);
        else
            pending_ = true;
    }
    // Strokes the pieces that wait for their pen to change, as a fill must begin a path.
    void Flush() {
        if (pending_) cairo_stroke(cr_);
        pending_ = false;
    }

  private:
    cairo_t* cr_;
    bool pathPerPiece_;
    Colour colour_ = 0;
    bool hasColour_ = false;
    double width_ = -1;
    bool pending_ = false;
};

// Where a point is written: on the grid of quarter pixels that the recording merges points on.
// cairo keeps coordinates in 1/256ths, so an arbitrary place prints with six decimals in the SVG
// and, scaled to the PDF's points and back, in the PDF; a quarter pixel prints with two at most,
// which cairo prints and compresses in far less time, in smaller files. A point moves by an
// eighth of a pixel at most.
VectorPoint Written(const VectorPicture& picture, const Stroke& stroke, VectorPoint p) {
    constexpr double kGrain = VectorPicture::kSpotsPerPixel;
    const VectorPoint at = picture.Place(stroke, p);
    return {std::round(at.X * kGrain) / kGrain, std::round(at.Y * kGrain) / kGrain};
}

// A straight line of one segment, which may share its path with the like lines around it.
bool IsSegment(const Stroke& s) {
    return s.Points.size() == 2;
}

// Parallel segments of one pen along an axis, over one extent, each within a pen's width of the
// one before it across: together they cover a rectangle, exactly the union of their
// square-capped strokes.
struct Band {
    bool Vertical = false;
    double Along1 = 0, Along2 = 0; // the common extent along the segments
    double Across1 = 0, Across2 = 0, LastAcross = 0;
    VectorPoint FirstA, FirstB; // drawn as a line while the band holds one segment
    int Count = 0;
};

// Segments drawn one after another in one pen, as the grid's lines are: they make one path, and
// where a wide field packs them closer than their width, the band they cover is one rectangle,
// so a file carries neither their pen nor their ends a thousand times.
void PaintSegments(Painter& painter, const VectorPicture& picture, const Stroke* first,
                   size_t count) {
    cairo_t* cr = painter.Context();
    const double width = first->Width, half = width / 2;
    painter.SetWidth(width);
    bool stroked = false;
    const auto line = [&](VectorPoint a, VectorPoint b) {
        cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
        stroked = true;
    };
    std::vector<Band> bands;
    Band band;
    const auto flush = [&] {
        if (band.Count >= 2) bands.push_back(band);
        if (band.Count == 1) line(band.FirstA, band.FirstB);
        band = {};
    };
    for (size_t k = 0; k < count; ++k) {
        const Stroke& stroke = first[k];
        const VectorPoint a = Written(picture, stroke, stroke.Points[0]);
        const VectorPoint b = Written(picture, stroke, stroke.Points[1]);
        const bool vertical = a.X == b.X, horizontal = a.Y == b.Y;
        if (vertical == horizontal) { // neither along an axis, or no length at all
            flush();
            line(a, b);
            continue;
        }
        const double across = vertical ? a.X : a.Y;
        const double along1 = vertical ? a.Y : a.X, along2 = vertical ? b.Y : b.X;
        if (band.Count > 0 && band.Vertical == vertical && band.Along1 == along1 &&
            band.Along2 == along2 && std::abs(across - band.LastAcross) <= width) {
            ++band.Count;
            band.Across1 = std::min(band.Across1, across);
            band.Across2 = std::max(band.Across2, across);
            band.LastAcross = across;
            continue;
        }
        flush();
        band = {vertical, along1, along2, across, across, across, a, b, 1};
    }
    flush();
    if (stroked) painter.EndPiece();
    if (bands.empty()) return;
    painter.Flush();
    for (const Band& b : bands) {
        const double along1 = std::min(b.Along1, b.Along2) - half;
        const double along2 = std::max(b.Along1, b.Along2) + half;
        const double across1 = b.Across1 - half, across2 = b.Across2 + half;
        if (b.Vertical)
            cairo_rectangle(cr, across1, along1, across2 - across1, along2 - along1);
        else
            cairo_rectangle(cr, along1, across1, along2 - along1, across2 - across1);
    }
    cairo_fill(cr);
}

// The background, then every stroke in the order drawn, so later curves cover earlier ones as
// on the screen. A dot is the square the raster sets; a line is as wide as its pen, with square
// ends like the raster's blocks and round corners where a curve turns back on itself.
void Paint(cairo_t* cr, const VectorPicture& picture, bool pathPerPiece) {
    Painter painter(cr, pathPerPiece);
    painter.SetColour(picture.BackColor());
    cairo_rectangle(cr, 0, 0, picture.Width(), picture.Height());
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const std::vector<Stroke>& strokes = picture.Strokes();
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& stroke = strokes[i];
        painter.SetColour(stroke.Pen);
        if (stroke.Points.size() == 1) {
            painter.Flush();
            const VectorPoint p = Written(picture, stroke, stroke.Points.front());
            const double half = stroke.Width / 2.0;
            cairo_rectangle(cr, p.X - half, p.Y - half, stroke.Width, stroke.Width);
            cairo_fill(cr);
            continue;
        }
        if (IsSegment(stroke)) {
            size_t count = 1;
            while (i + count < strokes.size() && IsSegment(strokes[i + count]) &&
                   strokes[i + count].Pen == stroke.Pen && strokes[i + count].Width == stroke.Width)
                ++count;
            PaintSegments(painter, picture, &stroke, count);
            i += count - 1;
            continue;
        }
        painter.SetWidth(stroke.Width);
        for (size_t k = 0; k < stroke.Points.size(); ++k) {
            const VectorPoint p = Written(picture, stroke, stroke.Points[k]);
            (k == 0 ? cairo_move_to : cairo_line_to)(cr, p.X, p.Y);
        }
        painter.EndPiece();
    }
    painter.Flush();
}

// Paints the picture on a vector surface and finishes it, which writes out the whole file.
void PaintAndFinish(cairo_surface_t* surface, const VectorPicture& picture, double scale,
                    bool pathPerPiece, const char* source) {
    {
        const CairoContext cr(cairo_create(surface));
        cairo_scale(cr.get(), scale, scale);
        Paint(cr.get(), picture, pathPerPiece);
        Check(cairo_status(cr.get()), source);
    }
    cairo_surface_finish(surface);
    Check(cairo_surface_status(surface), source);
}

} // namespace

std::optional<PictureFormat> FormatOfName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp") return PictureFormat::Bmp;
    if (extension == ".png") return PictureFormat::Png;
    if (extension == ".svg") return PictureFormat::Svg;
    if (extension == ".pdf") return PictureFormat::Pdf;
    return std::nullopt;
}

std::string EncodePng(const Picture& picture) {
    // cairo's RGB24 is a 32-bit pixel in native order whose top byte is ignored: the layout of
    // our pixels, which it reads in place.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, picture.Width);
    if (stride != picture.Width * 4) Check(CAIRO_STATUS_INVALID_STRIDE, "EncodePng");
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.Pixels.data()));
    const CairoSurface surface(cairo_image_surface_create_for_data(
        pixels, CAIRO_FORMAT_RGB24, picture.Width, picture.Height, stride));
    Check(cairo_surface_status(surface.get()), "EncodePng");
    std::string out;
    Check(cairo_surface_write_to_png_stream(surface.get(), AppendTo, &out), "EncodePng");
    return out;
}

std::string EncodeSvg(const VectorPicture& picture) {
    std::string out;
    const CairoSurface surface(
        cairo_svg_surface_create_for_stream(AppendTo, &out, picture.Width(), picture.Height()));
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    PaintAndFinish(surface.get(), picture, 1, true, "EncodeSvg");
    return out;
}

std::string EncodePdf(const VectorPicture& picture) {
    std::string out;
    const CairoSurface surface(cairo_pdf_surface_create_for_stream(
        AppendTo, &out, picture.Width() * kPointsPerPixel, picture.Height() * kPointsPerPixel));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Kurvo");
    PaintAndFinish(surface.get(), picture, kPointsPerPixel, false, "EncodePdf");
    return out;
}

void WritePicture(const std::filesystem::path& path, PictureFormat format, const Picture& raster,
                  const VectorPicture& vector) {
    if (format == PictureFormat::Bmp) {
        SavePicture(raster, path);
        return;
    }
    const std::string bytes = format == PictureFormat::Png   ? EncodePng(raster)
                              : format == PictureFormat::Svg ? EncodeSvg(vector)
                                                             : EncodePdf(vector);
    if (const int error = ReplaceFileDurably(path.string(), bytes); error != 0)
        throw VbError(kErrPathFileAccess, "WritePicture",
                      path.string() + ": " + std::strerror(error));
}

} // namespace kurvo
