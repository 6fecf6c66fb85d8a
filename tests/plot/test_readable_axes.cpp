// The two view options: a grid of at most about 50 lines each way, and numbers along the edges.
#include "PixelProbe.h"
#include "plot/AxisNumbers.h"
#include "plot/DrawRun.h"
#include "plot/FieldNavigation.h"
#include "plot/Grid.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

constexpr int kSize = 325;
using Runs = std::vector<std::pair<int, int>>;

Field Bounded(int minX, int maxX, int minY, int maxY, ViewOptions view) {
    Field s;
    s.MinX = minX, s.MaxX = maxX, s.MinY = minY, s.MaxY = maxY;
    s.View = view;
    s.Slots[0].Text = "Sin(X/1000)*5000";
    s.Slots[0].Marked = true;
    s.Slots[0].Color = RGB(0, 0, 255);
    return s;
}

Picture Draw(const Field& state) {
    Surface field(kSize, kSize);
    DrawFormulas(state, field, DrawHooks{});
    return field.Image();
}

TEST(ReadableGrid, WideFieldShowsSeparateLinesAtRoundNumbers) {
    Surface field(kSize, kSize);
    DrawGrid(Bounded(-30000, 30000, -30000, 30000, {false, true}), field);
    const Picture p = field.Image();
    // Every 10000: 54 pixels apart, the axis at X = 0 two pixels wide; row 30 and column 30 lie
    // between lines.
    const Runs expected = {{0, 1}, {54, 1}, {108, 1}, {162, 2}, {216, 1}, {270, 1}, {324, 1}};
    EXPECT_EQ(test::RunsInRow(p, 30, kGridColour), expected);
    EXPECT_EQ(test::RunsInColumn(p, 30, kGridColour), expected);
    // Without the option the same field is solid grey.
    Surface solid(kSize, kSize);
    DrawGrid(Bounded(-30000, 30000, -30000, 30000, {}), solid);
    EXPECT_EQ(test::RunsInRow(solid.Image(), 30, kGridColour), (Runs{{0, kSize}}));
}

TEST(ReadableGrid, LinesStandAtMultiplesOfTheStepOnAnyField) {
    // X from 5 to 1005 (step 100): the mirrored grid system must not shift the lines.
    Surface field(kSize, kSize);
    DrawGrid(Bounded(5, 1005, 0, 10, {false, true}), field);
    const Runs runs = test::RunsInRow(field.Image(), 8, kGridColour);
    ASSERT_EQ(runs.size(), 10u);
    EXPECT_EQ(runs.front().first, static_cast<int>((100 - 5) * 324 / 1000.0 + 0.5));
}

TEST(ReadableAxes, FieldsOfUpToFiftyLinesAndPicturesWithBothOptionsOffAreUnchanged) {
    const Picture plain = Draw(Bounded(-10, 10, -10, 10, {}));
    EXPECT_EQ(Draw(Bounded(-10, 10, -10, 10, {false, true})).Pixels, plain.Pixels);
    // With the option off a wider field keeps a line at every whole number.
    Surface grid(kSize, kSize);
    DrawGrid(Bounded(-40, 40, -10, 10, {}), grid);
    EXPECT_EQ(test::RunsInRow(grid.Image(), 8, kGridColour).size(), 81u);
}

// The standard pictures with both options off, as the program drew them before the options
// came: hashes of the pixels that kurvo-cli render wrote for these fields.
TEST(ReadableAxes, StandardPicturesWithBothOptionsOffAreThoseOfBefore) {
    struct Case {
        std::vector<std::pair<const char*, Colour>> slots;
        FieldBounds bounds;
        uint64_t hash;
    };
    const auto hashOf = [](const Picture& p) {
        uint64_t h = 1469598103934665603ull; // FNV-1a over the colours
        for (const uint32_t px : p.Pixels) {
            h ^= px & 0xFFFFFF;
            h *= 1099511628211ull;
        }
        return h;
    };
    for (const Case& c : {
             Case{{}, {-10, 10, -10, 10}, 0x6e8095bf0a478c1cull},
             Case{{{"Sin(X)*5", 255}}, {-10, 10, -10, 10}, 0xc9a5194d24fcee57ull},
             Case{{{"Sin(X)*5", 255}, {"X^2/4", 16711680}, {"1/X", 32768}},
                  {-10, 10, -10, 10},
                  0xb801eb9920f5f429ull},
             Case{{{"SQR(X)", 255}, {"X", 0}}, {-10, 10, -10, 10}, 0xe14a1d6ff14728dfull},
             Case{{{"X/2", 255}}, {0, 10, 0, 10}, 0x3ed00edb031f76afull},
             Case{{{"X", 255}}, {5, 15, 5, 15}, 0xe28bd117f0aa600cull},
             Case{{{"X", 255}}, {10, -10, -10, 10}, 0x297e0ac3edaa901cull},
             Case{{{"Sin(X/100)*50", 255}}, {-3000, 3000, -100, 100}, 0xb9241082294d70fdull},
             Case{{}, {-30000, 30000, -30000, 30000}, 0x077d6dd384e0999cull},
         }) {
        Field s;
        for (size_t i = 0; i < c.slots.size(); ++i) {
            s.Slots[i].Text = c.slots[i].first;
            s.Slots[i].Color = c.slots[i].second;
            s.Slots[i].Marked = true;
        }
        SetBounds(s, c.bounds);
        EXPECT_EQ(hashOf(Draw(s)), c.hash) << (c.slots.empty() ? "grid" : c.slots[0].first);
    }
}

TEST(AxisNumbers, LabelGridLinesAtAReadableSpacingWithoutCoveringEachOther) {
    struct Case {
        FieldBounds bounds;
        bool readable;
        std::vector<std::string> texts; // X along the bottom, then Y up the left
    };
    for (const Case& c : {
             Case{{-10, 10, -10, 10}, false, {"-10", "-8", "-6", "-4", "-2", "0",  "2",
                                              "4",   "6",  "8",  "10", "-8", "-6", "-4",
                                              "-2",  "0",  "2",  "4",  "6",  "8",  "10"}},
             Case{{-30000, 30000, -30000, 30000},
                  true,
                  {"-30000", "-10000", "0", "10000", "20000", "30000", "-20000", "-10000", "0",
                   "10000", "20000", "30000"}},
             Case{{0, 1, 5, 6}, false, {"0", "1", "6"}},
         }) {
        Field s;
        SetBounds(s, c.bounds);
        const auto stepX = GridStep(c.bounds.MinX, c.bounds.MaxX, c.readable);
        const auto stepY = GridStep(c.bounds.MinY, c.bounds.MaxY, c.readable);
        const std::vector<AxisLabel> labels = AxisLabels(s, kSize, kSize, stepX, stepY);
        std::vector<std::string> texts;
        for (const AxisLabel& label : labels) {
            texts.push_back(label.Text);
            EXPECT_GE(label.Box.Left, 1);
            EXPECT_GE(label.Box.Top, 1);
            EXPECT_LE(label.Box.Right, kSize - 1);
            EXPECT_LE(label.Box.Bottom, kSize - 1);
        }
        EXPECT_EQ(texts, c.texts);
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const PixelRect &a = labels[i].Box, &b = labels[j].Box;
                EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
                             b.Top < a.Bottom)
                    << labels[i].Text << " and " << labels[j].Text << " overlap";
            }
    }
}

TEST(AxisNumbers, AreDrawnIntoTheFieldUnderTheCurves) {
    const Picture p = Draw(Bounded(-10, 10, -10, 10, {true, false}));
    // "0" under the vertical axis along the bottom: its box (cleared to white) interrupts the
    // axis, and its ink is black.
    const int black = test::CountColour(p, RGB(0, 0, 0));
    EXPECT_GT(black, 200);
    Field s = Bounded(-10, 10, -10, 10, {});
    const std::vector<AxisLabel> labels = AxisLabels(s, kSize, kSize, 1, 1);
    int ink = 0;
    for (const AxisLabel& label : labels)
        for (int y = label.Box.Top; y < label.Box.Bottom; ++y)
            for (int x = label.Box.Left; x < label.Box.Right; ++x) {
                const uint32_t px = p.At(x, y);
                ink += px == PixelOf(RGB(0, 0, 0));
                EXPECT_TRUE(px == PixelOf(RGB(0, 0, 0)) || px == PixelOf(kWhite) ||
                            px == PixelOf(RGB(0, 0, 255)))
                    << "only ink, background and the curve drawn over them at " << x << "," << y;
            }
    EXPECT_EQ(ink, black);
}

} // namespace
} // namespace kurvo
