/*
 * Checks rectangles whose right and bottom edges lie outside them, and their conversion to and
 * from Qt's.
 */
#include "platform/gui/Geometry.h"

#include <gtest/gtest.h>

TEST(Geometry, ExclusiveEdges)
{
    TRect R{2, 3, 10, 8};
    EXPECT_EQ(R.Width(), 8);
    EXPECT_TRUE(R.Contains({2, 3}));
    EXPECT_FALSE(R.Contains({10, 7}));
    EXPECT_EQ(ToQRect(R), QRect(2, 3, 8, 5));
    EXPECT_EQ(FromQRect(QRect(2, 3, 8, 5)), R);
    EXPECT_TRUE(ToQRect(TRect{5, 5, 5, 9}).isEmpty());

    TRect D;
    EXPECT_TRUE(IntersectRect(D, R, TRect{8, 0, 20, 4}));
    EXPECT_EQ(D, (TRect{8, 3, 10, 4}));
    EXPECT_FALSE(IntersectRect(D, R, TRect{10, 3, 12, 8})) << "touching is not overlapping";
    EXPECT_EQ(D, TRect{});

    R.Offset(-2, 1);
    R.Inflate(1, -1);
    // Offset gives {0, 4, 8, 9}; Inflate then moves each vertical edge out by 1 and each
    // horizontal edge in by 1.
    EXPECT_EQ(R, (TRect{-1, 5, 9, 8}));
}
