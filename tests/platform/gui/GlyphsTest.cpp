/*
 * Checks the two tree button glyphs pixel by pixel, and that a name with no glyph raises an
 * exception instead of giving back an empty image.
 */
#include "platform/gui/Glyphs.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

// The expand glyph: a grey-framed white box with a black bar across; plus adds the upright.
TEST(GlyphsTest, PlusAndMinusAreNineByNineButtons)
{
    const QImage Plus = LoadGlyph(QStringLiteral("PlusBmp"));
    const QImage Minus = LoadGlyph(QStringLiteral("MinusBmp"));
    ASSERT_EQ(Plus.size(), QSize(9, 9));
    ASSERT_EQ(Minus.size(), QSize(9, 9));

    const QColor Frame(128, 128, 128);
    for (const QImage* Glyph : {&Plus, &Minus}) {
        EXPECT_EQ(Glyph->pixelColor(0, 0), Frame);
        EXPECT_EQ(Glyph->pixelColor(8, 8), Frame);
        EXPECT_EQ(Glyph->pixelColor(1, 1), QColor(Qt::white));
        EXPECT_EQ(Glyph->pixelColor(2, 4), QColor(Qt::black));
        EXPECT_EQ(Glyph->pixelColor(6, 4), QColor(Qt::black));
    }
    // Row 2 lies above the bar in row 4, so this pixel of the middle column tells the two glyphs
    // apart.
    EXPECT_EQ(Plus.pixelColor(4, 2), QColor(Qt::black));
    EXPECT_EQ(Minus.pixelColor(4, 2), QColor(Qt::white));
}

TEST(GlyphsTest, UnknownNameThrows)
{
    // An empty name, an unknown one, and one that reaches a real glyph name through a parent
    // folder must all be refused.
    for (const char* Name : {"", "NoSuchBmp", "../PlusBmp"})
        EXPECT_THROW(LoadGlyph(QString::fromLatin1(Name)), Exception) << Name;
}

} // namespace
