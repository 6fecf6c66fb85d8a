#include "plot/AxisNumbers.h"

#include "plot/FieldNavigation.h"

#include <array>
#include <cmath>

namespace kurvo {
namespace {

// 5 x 7 pixels a character, one pixel between characters, one around the text in its box.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kAdvance = kGlyphWidth + 1, kPad = 1;
constexpr int kBoxHeight = kGlyphHeight + 2 * kPad;
// The least room between neighbouring numbers, in pixels, beyond their own width or height.
constexpr int kGapX = 8, kGapY = 16;

using Glyph = std::array<const char*, kGlyphHeight>;
constexpr std::array<Glyph, 11> kGlyphs = {{
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}, // 0
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}, // 1
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}, // 2
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}, // 3
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}, // 4
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}, // 5
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}, // 6
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}, // 7
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}, // 8
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}, // 9
    {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}, // -
}};

const Glyph& GlyphOf(char c) {
    return kGlyphs[c == '-' ? 10 : static_cast<size_t>(c - '0')];
}

int TextWidth(const std::string& text) {
    return static_cast<int>(text.size()) * kAdvance - 1;
}

// The smallest of step, 2 step, 5 step, 10 step, 20 step, ... whose labels lie `room` pixels
// apart at `pixelsPerUnit`; labels then stay on grid lines.
int64_t LabelStep(int32_t step, double pixelsPerUnit, int room) {
    const double perUnit = std::abs(pixelsPerUnit);
    if (!(perUnit > 0)) return step; // no field to space labels on
    for (int64_t decade = step;; decade *= 10)
        for (const int64_t s : {decade, 2 * decade, 5 * decade})
            if (static_cast<double>(s) * perUnit >= room) return s;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The box of a text of `width` pixels centred on (cx, cy), moved inside the field but for its
// outermost row and column, which keep the grid lines on the bounds.
PixelRect BoxAt(int cx, int cy, int textWidth, int width, int height) {
    const int w = textWidth + 2 * kPad;
    int left = cx - w / 2, top = cy - kBoxHeight / 2;
    left = std::max(1, std::min(left, width - 1 - w));
    top = std::max(1, std::min(top, height - 1 - kBoxHeight));
    return {left, top, left + w, top + kBoxHeight};
}

// Labels at every multiple of `step` from lo to hi, placed by `box`, skipping those that would
// cover one already placed.
template <class Box>
void AddLabels(std::vector<AxisLabel>& labels, int32_t lo, int32_t hi, int64_t step, Box&& box) {
    const int64_t low = std::min(lo, hi), high = std::max(lo, hi);
    const int64_t first = low / step * step + (low % step > 0 ? step : 0);
    for (int64_t v = first; v <= high; v += step) {
        AxisLabel label{{}, std::to_string(v)};
        label.Box = box(static_cast<double>(v), label.Text);
        bool free = true;
        for (const AxisLabel& other : labels)
            free = free && !Overlap(other.Box, label.Box);
        if (free) labels.push_back(std::move(label));
    }
}

int Pixel(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

std::vector<AxisLabel> AxisLabels(const Field& state, int width, int height, int32_t stepX,
                                  int32_t stepY) {
    const FieldBounds bounds = BoundsOf(state);
    const FieldMapping map(bounds, width, height);
    const int widest =
        std::max(TextWidth(std::to_string(state.MinX)), TextWidth(std::to_string(state.MaxX)));
    std::vector<AxisLabel> labels;
    AddLabels(labels, state.MinX, state.MaxX,
              LabelStep(stepX, 1 / map.UnitsPerPixelX(), widest + 2 * kPad + kGapX),
              [&](double x, const std::string& text) {
                  return BoxAt(Pixel(map.PixelX(x)), height - 1 - kBoxHeight / 2 - 1,
                               TextWidth(text), width, height);
              });
    AddLabels(labels, state.MinY, state.MaxY,
              LabelStep(stepY, 1 / map.UnitsPerPixelY(), kBoxHeight + kGapY),
              [&](double y, const std::string& text) {
                  const int w = TextWidth(text) + 2 * kPad;
                  return BoxAt(1 + w / 2, Pixel(map.PixelY(y)), TextWidth(text), width, height);
              });
    return labels;
}

void DrawAxisNumbers(const Field& state, DrawSink& field, int32_t stepX, int32_t stepY) {
    field.SetAutoRedraw(true);
    field.SetDrawWidth(1);
    field.Scale(0, 0, field.Width() - 1, field.Height() - 1);
    const Colour back = field.BackColor();
    const int lightness = (back & 0xFF) + ((back >> 8) & 0xFF) + ((back >> 16) & 0xFF);
    const Colour ink = lightness >= 3 * 128 ? RGB(0, 0, 0) : kWhite;
    for (const AxisLabel& label : AxisLabels(state, field.Width(), field.Height(), stepX, stepY)) {
        const PixelRect& b = label.Box;
        for (int y = b.Top; y < b.Bottom; ++y)
            field.Line(b.Left, y, b.Right - 1, y, back);
        for (size_t c = 0; c < label.Text.size(); ++c) {
            const Glyph& glyph = GlyphOf(label.Text[c]);
            const int left = b.Left + kPad + static_cast<int>(c) * kAdvance;
            for (int row = 0; row < kGlyphHeight; ++row) {
                const int y = b.Top + kPad + row;
                // Each run of set pixels in a row is one line.
                for (int col = 0; col < kGlyphWidth;) {
                    if (glyph[static_cast<size_t>(row)][col] != '#') {
                        ++col;
                        continue;
                    }
                    int end = col;
                    while (end + 1 < kGlyphWidth && glyph[static_cast<size_t>(row)][end + 1] == '#')
                        ++end;
                    field.Line(left + col, y, left + end, y, ink);
                    col = end + 1;
                }
            }
        }
    }
}

} // namespace kurvo
