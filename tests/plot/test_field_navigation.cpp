#include "plot/FieldNavigation.h"
#include "plot/Grid.h"

#include <gtest/gtest.h>

namespace kurvo {

// Found by argument-dependent lookup, so it must stand in the type's own namespace.
std::ostream& operator<<(std::ostream& out, const FieldBounds& b) {
    return out << "[" << b.MinX << ", " << b.MaxX << "] x [" << b.MinY << ", " << b.MaxY << "]";
}

namespace {

constexpr int kSize = 325;
constexpr FieldBounds kDefault{-10, 10, -10, 10};

TEST(FieldNavigation, ZoomMovesEachBoundTowardsThePointByTheFactor) {
    struct Case {
        FieldBounds from;
        double x, y;
        int notches;
        FieldBounds to;
    };
    for (const Case& c : {
             Case{kDefault, 0, 0, 1, {-8, 8, -8, 8}},
             Case{kDefault, 0, 0, -1, {-12, 12, -12, 12}},
             Case{{-12, 12, -12, 12}, 0, 0, 1, kDefault}, // out and in again comes back
             Case{kDefault, 5, -10, 1, {-7, 9, -10, 6}},  // the point stays where it is
             Case{kDefault, -10, 10, 2, {-10, 3, -3, 10}},
             Case{{10, -10, -10, 10}, 5, 0, 1, {9, -7, -8, 8}}, // a mirrored field stays mirrored
             // Small fields would round back: the bound farther off moves, or both do.
             Case{{0, 2, 0, 3}, 0.5, 0.5, 1, {0, 1, 0, 2}},
             Case{{0, 1, 0, 1}, 0.5, 0.5, -1, {-1, 2, -1, 2}},
             // The floor of 1 and the range limits stop a zoom.
             Case{{0, 1, 5, 6}, 0.3, 5.9, 1, {0, 1, 5, 6}},
             Case{{-30000, 30000, 32000, 32766}, 0, 32500, -1, {-32768, 32766, 31875, 32766}},
             Case{{-32768, 32766, -32768, 32766}, 0, 0, -3, {-32768, 32766, -32768, 32766}},
             // A field the grid cannot draw is left alone.
             Case{{5, 5, 0, 10}, 5, 5, 1, {5, 5, 0, 10}},
             Case{{-40000, 0, 0, 10}, 0, 5, 1, {-40000, 0, 0, 10}},
         })
        EXPECT_EQ(Zoomed(c.from, c.x, c.y, c.notches), c.to)
            << c.from << " at (" << c.x << ", " << c.y << ") by " << c.notches;
}

TEST(FieldNavigation, KeysMoveATenthAtLeastOneAndStopAtTheLimits) {
    struct Case {
        FieldBounds from;
        int right, up;
        FieldBounds to;
    };
    for (const Case& c : {
             Case{kDefault, 1, 0, {-8, 12, -10, 10}},
             Case{kDefault, 0, -1, {-10, 10, -12, 8}},
             Case{{0, 5, 0, 4}, -1, 1, {-1, 4, 1, 5}},
             Case{{10, -10, -10, 10}, 1, 0, {8, -12, -10, 10}}, // right is towards MaxX's edge
             Case{{32760, 32766, -32768, -32700}, 1, -1, {32760, 32766, -32768, -32700}},
             Case{{32755, 32765, 0, 10}, 1, 0, {32756, 32766, 0, 10}},
         })
        EXPECT_EQ(Panned(c.from, c.right, c.up), c.to) << c.from;
}

TEST(FieldNavigation, DragFollowsThePointerByWholeUnits) {
    // The default field shows 16.2 pixels a unit.
    const FieldMapping map(kDefault, kSize, kSize);
    struct Case {
        double dx, dy;
        FieldBounds to;
    };
    for (const Case& c : {
             Case{8, -8, kDefault}, // less than half a unit
             Case{9, 0, {-11, 9, -10, 10}}, Case{-33, 33, {-8, 12, -8, 12}},
             Case{-20000, 0, {1225, 1245, -10, 10}},
             Case{-600000, 0, {32746, 32766, -10, 10}}, // stops at the limit
         })
        EXPECT_EQ(Dragged(kDefault, map, c.dx, c.dy), c.to) << c.dx << ", " << c.dy;
}

TEST(FieldNavigation, MappingPutsTheBoundsOnTheCornerPixels) {
    const FieldMapping map({-3, 7, 2, 12}, kSize, kSize);
    EXPECT_DOUBLE_EQ(map.X(0), -3);
    EXPECT_DOUBLE_EQ(map.X(324), 7);
    EXPECT_DOUBLE_EQ(map.Y(0), 12);
    EXPECT_DOUBLE_EQ(map.Y(324), 2);
    for (const double p : {0.0, 17.0, 162.0, 324.0}) {
        EXPECT_DOUBLE_EQ(map.PixelX(map.X(p)), p);
        EXPECT_DOUBLE_EQ(map.PixelY(map.Y(p)), p);
    }
}

TEST(FieldNavigation, CoordinateTextTellsNeighbouringPixelsApart) {
    struct Case {
        double value, unitsPerPixel;
        const char* text;
    };
    for (const Case& c : {
             Case{-10, 20.0 / 324, "-10.00"},
             Case{0.031, 20.0 / 324, "0.03"},
             Case{-0.001, -20.0 / 324, "0.00"},
             Case{12345.6, 60000.0 / 324, "12346"},
             Case{0.5, 1.0 / 324, "0.500"},
         })
        EXPECT_EQ(CoordinateText(c.value, c.unitsPerPixel), c.text) << c.value;
}

TEST(FieldNavigation, ReadableGridStepKeepsAtMostFiftyLines) {
    struct Case {
        int32_t a, b;
        int32_t step;
    };
    for (const Case& c : {
             Case{-10, 10, 1},
             Case{0, 49, 1},
             Case{0, 50, 10},
             Case{10, -500, 100},
             Case{-30000, 30000, 10000},
             Case{-32768, 32766, 10000},
             Case{1, 9999, 1000},
         })
        EXPECT_EQ(GridStep(c.a, c.b, true), c.step) << c.a << " to " << c.b;
    EXPECT_EQ(GridStep(-30000, 30000, false), 1);
}

} // namespace
} // namespace kurvo
