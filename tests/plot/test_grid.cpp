/*
 * Checks DrawGrid by the pixels it leaves on a square Surface and by the state it leaves that
 * Surface in. Tests read the image along one row or column as runs of grid colour, each a start
 * pixel and a length, so a grid line has length 1 and an axis 2. The row or column read must lie
 * between the lines parallel to it, or it would be one grey run. The last tests pass a callback
 * that runs after a line, upsets the Surface's state and can end the grid.
 */
#include "PixelProbe.h"
#include "core/VbError.h"
#include "plot/Grid.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

using test::RunsInColumn;
using test::RunsInRow;
using Runs = std::vector<std::pair<int, int>>;
// 325 pixels leave 324 steps from first to last, so 20 units are 16.2 pixels apart.
constexpr int kSize = 325;

// Bounds go in unchecked, so tests can pass reversed or equal ones.
Field Bounds(int minX, int maxX, int minY, int maxY) {
    Field s;
    s.MinX = minX, s.MaxX = maxX, s.MinY = minY, s.MaxY = maxY;
    return s;
}

// Adding 0.5 before the cast rounds to the nearest pixel: k = 3 gives 48.6, so 49, and k = 10
// gives 162, where the axis widens the run to 2.
Runs DefaultLines(int axisAt) {
    Runs runs;
    for (int k = 0; k <= 20; ++k) {
        const int at = static_cast<int>(k * 16.2 + 0.5);
        runs.push_back({at, at == axisAt ? 2 : 1});
    }
    return runs;
}

TEST(Grid, DefaultFieldHas21LinesEachWayAndBothAxesThroughTheCentre) {
    Surface field(kSize, kSize);
    DrawGrid(Field{}, field);
    const Picture p = field.Image();
    // Row 8 and column 8 lie between grid lines.
    EXPECT_EQ(RunsInRow(p, 8, kGridColour), DefaultLines(162));
    EXPECT_EQ(RunsInColumn(p, 8, kGridColour), DefaultLines(162));
    EXPECT_TRUE(test::ColumnIs(p, 162, kGridColour));
    EXPECT_TRUE(test::ColumnIs(p, 163, kGridColour));
    EXPECT_TRUE(test::RowIs(p, 163, kGridColour));
    // Nothing but background and grey: the image holds exactly grid and axes.
    EXPECT_EQ(test::CountColour(p, kGridColour) + test::CountColour(p, kWhite), kSize * kSize);
}

TEST(Grid, LeavesThePlottingSystemWithMaxYAtTheTop) {
    Surface field(kSize, kSize);
    DrawGrid(Bounds(-10, 10, -5, 15), field);
    EXPECT_GT(field.ScaleWidth(), 0);
    EXPECT_LT(field.ScaleHeight(), 0);
    EXPECT_TRUE(field.AutoRedraw());
    EXPECT_EQ(field.DrawWidth(), 2);
    // The corner (MinX, MaxY) must land on the top left pixel.
    field.PSet(-10, 15, RGB(0, 0, 255));
    EXPECT_EQ(field.Image().At(0, 0), PixelOf(RGB(0, 0, 255)));
}

TEST(Grid, FieldFromZeroPutsTheAxesOnTheLeftAndTopEdges) {
    Surface field(kSize, kSize);
    DrawGrid(Bounds(0, 10, 0, 10), field);
    const Picture p = field.Image();
    // MinY + MaxY is 10 here, which is MaxY, so the horizontal axis fills the top two rows.
    for (int edge : {0, 1}) {
        EXPECT_TRUE(test::ColumnIs(p, edge, kGridColour)) << "vertical axis at X = 0";
        EXPECT_TRUE(test::RowIs(p, edge, kGridColour)) << "horizontal axis at Y = MinY + MaxY";
    }
    EXPECT_EQ(RunsInRow(p, 200, kGridColour).size(), 11u); // the axis run merges line 0
}

TEST(Grid, HorizontalAxisOutsideTheFieldDoesNotShow) {
    Surface field(kSize, kSize);
    // Y = 0 and Y = MinY + MaxY = 20 both lie outside 5 to 15.
    DrawGrid(Bounds(-10, 10, 5, 15), field);
    const Picture p = field.Image();
    const Runs rows = RunsInColumn(p, 8, kGridColour);
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& run : rows)
        EXPECT_EQ(run.second, 1) << "no 2-pixel axis at row " << run.first;
}

TEST(Grid, MinXAboveMaxXDrawsNoVerticalGridLines) {
    Surface field(kSize, kSize);
    DrawGrid(Bounds(10, -10, -10, 10), field);
    const Picture p = field.Image();
    EXPECT_EQ(RunsInRow(p, 8, kGridColour), (Runs{{162, 2}})) << "only the vertical axis";
    EXPECT_EQ(RunsInColumn(p, 8, kGridColour), DefaultLines(162));
    // The plotting system runs from right to left.
    field.PSet(10, 10, RGB(0, 0, 255));
    EXPECT_EQ(field.Image().At(0, 0), PixelOf(RGB(0, 0, 255)));
}

TEST(Grid, BoundsThatCannotBeDrawnAreRefusedAndLeaveNoMirroredSystem) {
    const std::pair<Field, int32_t> cases[] = {{Bounds(-40000, 10, -10, 10), kErrOverflow},
                                               {Bounds(-10, 32767, -10, 10), kErrOverflow},
                                               {Bounds(-10, 10, -10, 40000), kErrOverflow},
                                               {Bounds(3, 3, -10, 10), kErrInvalidCall},
                                               {Bounds(-10, 10, 7, 7), kErrInvalidCall}};
    for (const auto& [bounds, number] : cases) {
        Surface field(kSize, kSize);
        // A good grid first makes ScaleHeight negative and the image grey, so the checks below
        // show that the refused call itself reset both.
        DrawGrid(Field{}, field);
        try {
            DrawGrid(bounds, field);
            ADD_FAILURE() << "bounds accepted";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, number);
            EXPECT_EQ(e.Source, "DrawGrid");
        }
        EXPECT_GT(field.ScaleWidth(), 0);
        EXPECT_GT(field.ScaleHeight(), 0);
        EXPECT_EQ(test::CountColour(field.Image(), kWhite), kSize * kSize) << "field cleared";
    }
}

TEST(Grid, WidestDrawableFieldIsDrawn) {
    Surface field(kSize, kSize);
    // MaxX is one below the 32767 refused above.
    EXPECT_NO_THROW(DrawGrid(Bounds(-32768, 32766, -1, 1), field));
}

} // namespace
} // namespace kurvo

namespace kurvo {
namespace {

// What an event pass may do to the field between grid lines: a nested drawing run leaves its
// own coordinate system, pen width and AutoRedraw behind.
void NestedRunLeftovers(Surface& field) {
    field.Scale(-3, 40, 7, -2);
    field.SetDrawWidth(1);
    field.SetAutoRedraw(false);
}

TEST(Grid, LinesDrawnBetweenEventPassesLandAsWithoutThem) {
    const Field wide = Bounds(-300, 200, -30, 10);
    Surface plain(kSize, kSize), paced(kSize, kSize);
    DrawGrid(wide, plain);
    int passes = 0;
    EXPECT_TRUE(DrawGrid(wide, paced, [&] {
        ++passes;
        NestedRunLeftovers(paced);
        return true;
    }));
    // X from -300 to 200 gives 501 lines, Y from -30 to 10 gives 41, and the axes add 2.
    EXPECT_EQ(passes, 501 + 41 + 2) << "one after every line";
    EXPECT_EQ(paced.Image().Pixels, plain.Image().Pixels);
    EXPECT_TRUE(paced.AutoRedraw());
    EXPECT_EQ(paced.DrawWidth(), 2);
    paced.PSet(-300, 10, RGB(0, 0, 255));
    EXPECT_EQ(paced.Image().At(0, 0), PixelOf(RGB(0, 0, 255))) << "the plotting system";
}

TEST(Grid, AnEventPassThatEndsTheRunStopsTheGridInThePlottingSystem) {
    Surface field(kSize, kSize);
    int passes = 0;
    EXPECT_FALSE(DrawGrid(Field{}, field, [&] {
        NestedRunLeftovers(field);
        // The third pass returns false, which makes DrawGrid return false as well.
        return ++passes < 3;
    }));
    EXPECT_EQ(passes, 3);
    // Vertical lines come first, or row 8 would not show three separate runs.
    EXPECT_EQ(RunsInRow(field.Image(), 8, kGridColour).size(), 3u) << "three lines drawn";
    // The last pass upset these values too, so they must be restored even when the grid stops
    // early.
    EXPECT_TRUE(field.AutoRedraw());
    EXPECT_EQ(field.DrawWidth(), 2);
    EXPECT_GT(field.ScaleWidth(), 0);
    EXPECT_LT(field.ScaleHeight(), 0);
}

} // namespace
} // namespace kurvo
