#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

class AnsiStringTest : public testing::Test
{
protected:
    void TearDown() override { SetAnsiCodePage(QString::fromLatin1(DefaultAnsiCodePage)); }
};

TEST_F(AnsiStringTest, DefaultIsWindows1252)
{
    EXPECT_EQ(AnsiCodePage(), QStringLiteral("windows-1252"));
    EXPECT_EQ(AnsiToQString("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(AnsiToQString("caf\xE9"), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(QStringToAnsi(QString(QChar(0x2122))), "\x99");
}

TEST_F(AnsiStringTest, EveryByteSurvivesARoundTrip)
{
    for (const char* page : {"windows-1252", "ISO-8859-1", "windows-1251", "ISO-8859-15"}) {
        if (!SetAnsiCodePage(QString::fromLatin1(page)))
            continue; // not every Qt build converts every page; the built-in two always work
        AnsiString all;
        for (int b = 1; b < 256; ++b)
            all.push_back(char(b));
        const auto back = TryQStringToAnsi(AnsiToQString(all));
        ASSERT_TRUE(back.has_value()) << page;
        EXPECT_EQ(*back, all) << page;
    }
    EXPECT_TRUE(SetAnsiCodePage(QStringLiteral("windows-1252")));
    EXPECT_TRUE(SetAnsiCodePage(QStringLiteral("ISO-8859-1")));
}

TEST_F(AnsiStringTest, TextOutsideTheCodePageIsDetectedNotReplaced)
{
    const QString text = QStringLiteral("Z\u00FCrich \u4E2D\u6587 \U0001F600");
    EXPECT_FALSE(TryQStringToAnsi(text).has_value());
    EXPECT_EQ(UnencodableCharacters(text), QStringLiteral("\u4E2D\u6587\U0001F600"));
    EXPECT_THROW(QStringToAnsi(text), EConvertError);
    EXPECT_EQ(*TryQStringToAnsi(QStringLiteral("Z\u00FCrich")), "Z\xFCrich");
}

TEST_F(AnsiStringTest, UnknownCodePageIsRefused)
{
    EXPECT_FALSE(SetAnsiCodePage(QStringLiteral("no-such-page")));
    EXPECT_FALSE(SetAnsiCodePage(QStringLiteral("UTF-8"))); // not a single-byte page
    EXPECT_EQ(AnsiCodePage(), QStringLiteral("windows-1252"));
}

} // namespace
