/*
 * Checks that a font announces real changes once each, that copies and assignments treat the
 * listener properly, and that Windows face names turn into Liberation families in the Qt font.
 */
#include "platform/gui/Font.h"

#include <gtest/gtest.h>

TEST(Font, ChangesAreAnnouncedOnce)
{
    TFont F;
    int Changes = 0;
    F.OnChange = [&Changes](TFont&) { ++Changes; };
    F.SetHeight(-11); // the default: no change
    F.SetHeight(-13);
    F.SetStyle(fsBold | fsItalic);
    F.SetColor(clRed);
    F.SetName("Courier New");
    EXPECT_EQ(Changes, 4);

    TFont Other(F);
    EXPECT_FALSE(Other.OnChange) << "a copy has no listener";
    EXPECT_TRUE(Other.SameAs(F));
    Other.SetSize(8);
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11; the minus sign
    // marks a character height.
    EXPECT_EQ(Other.Height(), -11);
    F.Assign(Other);
    F.Assign(Other);
    EXPECT_EQ(Changes, 5) << "one notice for a whole assignment, none for an equal one";
    EXPECT_EQ(F.Size(), 8);
}

TEST(Font, WindowsFacesMapToLiberation)
{
    TFont F;
    QFont Q = F.ToQFont();
    EXPECT_EQ(Q.family(), "Liberation Sans");
    EXPECT_EQ(Q.pixelSize(), 11);
    F.SetName("Courier New");
    F.SetStyle(fsUnderline | fsStrikeOut);
    Q = F.ToQFont();
    EXPECT_EQ(Q.family(), "Liberation Mono");
    EXPECT_TRUE(Q.underline());
    EXPECT_TRUE(Q.strikeOut());
    EXPECT_FALSE(Q.bold());
    EXPECT_EQ(MapFontFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(MapFontFamily("DejaVu Sans"), "DejaVu Sans");
}
