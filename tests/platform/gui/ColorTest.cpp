/*
 * Checks how colours are stored as numbers and how they convert to Qt colours and back, including
 * system colours looked up in a palette.
 */
#include "platform/gui/Color.h"

#include <gtest/gtest.h>

TEST(Color, StoredEncodingAndDrawnColour)
{
    EXPECT_EQ(clRed, 0x0000FF);
    // Red sits in the lowest byte: 1 + 2 * 256 + 3 * 65536 is 0x030201.
    EXPECT_EQ(RGBColor(1, 2, 3), 0x030201);
    EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
    EXPECT_TRUE(IsSystemColor(clHighlight));
    EXPECT_FALSE(IsSystemColor(clWhite));
    EXPECT_FALSE(IsSystemColor(clNone));

    EXPECT_EQ(ColorToQColor(RGBColor(10, 20, 30)), QColor(10, 20, 30));
    EXPECT_EQ(QColorToColor(QColor(10, 20, 30)), RGBColor(10, 20, 30));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);

    QPalette P;
    // Three different colours make a lookup in the wrong palette role show up.
    P.setColor(QPalette::Button, QColor(1, 2, 3));
    P.setColor(QPalette::Highlight, QColor(4, 5, 6));
    P.setColor(QPalette::Dark, QColor(7, 8, 9));
    EXPECT_EQ(ColorToQColor(clBtnFace, P), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clHighlight, P), QColor(4, 5, 6));
    EXPECT_EQ(ColorToQColor(clBtnShadow, P), QColor(7, 8, 9));
    EXPECT_EQ(ColorToRGB(clBtnFace), QColorToColor(ColorToQColor(clBtnFace)));
    EXPECT_EQ(ColorToRGB(clAqua), clAqua);
}
