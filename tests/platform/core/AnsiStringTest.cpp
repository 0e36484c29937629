/*
 * Pins the conversion between single-byte strings and QString under a selectable code page.
 * SetAnsiCodePage chooses the page for the whole process, and AnsiToQString, QStringToAnsi and
 * TryQStringToAnsi then all work by it, so the fixture puts the default back after each test. The
 * central rule is that bytes 1 to 255 each decode to a character of their own and encode back
 * unchanged, even where the page leaves a byte undefined. Pages that cannot keep this rule are
 * refused, and the current page stays in force.
 */
#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <utility>
#include <vector>

namespace {

class AnsiStringTest : public testing::Test
{
protected:
    // The code page outlives a test, so without this reset a later test that expects windows-1252
    // would depend on the order of running.
    void TearDown() override { SetAnsiCodePage(QString::fromLatin1(DefaultAnsiCodePage)); }
};

// 0x80 as the euro sign and 0x99 as the trademark sign tell windows-1252 from ISO-8859-1, where
// both bytes are control characters.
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
    // The loop skips a page that is refused, so the two built-in ones are asserted here on their
    // own.
    EXPECT_TRUE(SetAnsiCodePage(QStringLiteral("windows-1252")));
    EXPECT_TRUE(SetAnsiCodePage(QStringLiteral("ISO-8859-1")));
}

TEST_F(AnsiStringTest, TextOutsideTheCodePageIsDetectedNotReplaced)
{
    const QString text = QStringLiteral("Z\u00FCrich \u4E2D\u6587 \U0001F600");
    EXPECT_FALSE(TryQStringToAnsi(text).has_value());
    // The emoji takes two UTF-16 units and has to come back as a whole pair. The u-umlaut and the
    // spaces fit the page and are not listed.
    EXPECT_EQ(UnencodableCharacters(text), QStringLiteral("\u4E2D\u6587\U0001F600"));
    EXPECT_THROW(QStringToAnsi(text), EConvertError);
    EXPECT_EQ(*TryQStringToAnsi(QStringLiteral("Z\u00FCrich")), "Z\xFCrich");
}

// What Qt itself decodes Byte to, or nothing when the page leaves the byte undefined.
std::optional<char16_t> QtDecodes(const char* Page, int Byte)
{
    // Stateless keeps the decoder from holding back an incomplete sequence for a later call; it
    // becomes an error at once.
    QStringDecoder decoder(Page, QStringDecoder::Flag::Stateless);
    const char byte = char(Byte);
    // decode() converts lazily, so storing the result in a QString is what runs it. hasError()
    // means something only after that.
    const QString unit = decoder.decode(QByteArrayView(&byte, 1));
    if (decoder.hasError() || unit.size() != 1)
        return std::nullopt;
    return char16_t(unit.at(0).unicode());
}

TEST_F(AnsiStringTest, SingleBytePagesWithUndefinedBytesAreAccepted)
{
    struct Case
    {
        const char* page;
        // Bytes 1..255 the page leaves undefined.
        int undefined;
        // Byte -> character, fixed for stored documents and exports.
        std::vector<std::pair<int, char16_t>> decodes;
    };
    // An undefined byte normally gets the private-use character 0xF700 + byte: 0xD2 in
    // windows-1253 becomes 0xF7D2. Stored text depends on these values, so changing one would
    // alter how existing documents read.
    const Case cases[] = {
        {"windows-1253", 2, {{0xD2, 0xF7D2}, {0xFF, 0xF7FF}, {0xC1, 0x0391}, {0x80, 0x20AC}}},
        {"cp1253", 2, {{0xD2, 0xF7D2}}},
        {"windows-1255", 11, {{0xCA, 0xF7CA}, {0xD9, 0xF7D9}, {0xE0, 0x05D0}}},
        {"windows-1257", 2, {{0xA1, 0xF7A1}, {0xA5, 0xF7A5}, {0xC0, 0x0104}}},
        {"ISO-8859-7", 3, {{0xAE, 0xF7AE}, {0xD2, 0xF7D2}, {0xFF, 0xF7FF}, {0x85, 0x0085}}},
        {"ISO-8859-8", 36, {{0xA1, 0xF7A1}, {0xDE, 0xF7DE}, {0xE0, 0x05D0}}},
        {"ISO-8859-6", 45, {{0xA1, 0xF7A1}, {0xC1, 0x0621}}},
        // Undefined 0x80..0x9F take the C1 control of the same value, which the page does not use.
        {"windows-720", 8, {{0x80, 0x0080}, {0x90, 0x0090}, {0x82, 0x00E9}}},
        {"cp869", 9, {{0x80, 0x0080}, {0x94, 0x0094}, {0x86, 0x0386}}},
        // EBCDIC holds every C1 control elsewhere (U+009F at 0xFF), so even 0x80 takes a private one.
        {"cp424", 38, {{0x80, 0xF780}, {0x9A, 0xF79A}, {0xFF, 0x009F}, {0xC1, 0x0041}}},
        // Pages that define every byte decode exactly as Qt does.
        {"windows-1251", 0, {{0xC0, 0x0410}}},
        {"windows-874", 0, {{0xDB, 0xF8C1}}},
        {"KOI8-R", 0, {{0xC1, 0x0430}}},
        {"macintosh", 0, {{0xF0, 0xF8FF}}},
    };
    for (const Case& c : cases) {
        if (!QStringDecoder(c.page).isValid())
            continue; // not every Qt build converts every page
        ASSERT_TRUE(SetAnsiCodePage(QString::fromLatin1(c.page))) << c.page;
        // The name is reported as it was given, so an alias such as cp1253 is not turned into
        // windows-1253.
        EXPECT_EQ(AnsiCodePage(), QString::fromLatin1(c.page));
        AnsiString all;
        int undefined = 0;
        for (int b = 1; b < 256; ++b) {
            all.push_back(char(b));
            const QString one = AnsiToQString(AnsiString(1, char(b)));
            // One byte has to give exactly one UTF-16 unit; at(0) below relies on it.
            ASSERT_EQ(one.size(), 1);
            const char16_t got = char16_t(one.at(0).unicode());
            if (const auto qt = QtDecodes(c.page, b)) {
                EXPECT_EQ(got, *qt) << c.page << " byte " << b;
            } else {
                ++undefined;
                // Both fallbacks are allowed here, 0xF780 or 0x0080 for byte 0x80; the decodes
                // table fixes which one a given page uses.
                EXPECT_TRUE(got == 0xF700 + b || (b >= 0x80 && b < 0xA0 && got == b))
                    << c.page << " byte " << b;
            }
        }
        EXPECT_EQ(undefined, c.undefined) << c.page;
        for (const auto& [byte, character] : c.decodes) {
            EXPECT_EQ(AnsiToQString(AnsiString(1, char(byte))), QString(QChar(character)))
                << c.page << " byte " << byte;
            EXPECT_EQ(TryQStringToAnsi(QString(QChar(character))), AnsiString(1, char(byte))) << c.page;
        }
        const auto back = TryQStringToAnsi(AnsiToQString(all));
        ASSERT_TRUE(back.has_value()) << c.page;
        EXPECT_EQ(*back, all) << c.page; // so no two bytes share a character either
        // U+FFFD stands for text that was already lost in decoding, so it must not encode to some
        // byte as if it were real.
        EXPECT_FALSE(TryQStringToAnsi(QString(QChar::ReplacementCharacter)).has_value()) << c.page;
    }
}

TEST_F(AnsiStringTest, UnknownCodePageIsRefused)
{
    EXPECT_FALSE(SetAnsiCodePage(QStringLiteral("no-such-page")));
    EXPECT_FALSE(SetAnsiCodePage(QStringLiteral("UTF-8"))); // not a single-byte page
    EXPECT_EQ(AnsiCodePage(), QStringLiteral("windows-1252"));
}

TEST_F(AnsiStringTest, RefusalSaysWhatIsWrongWithThePage)
{
    // Starting from a page other than the default lets the last check tell "left unchanged" from
    // "reset to windows-1252".
    ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("ISO-8859-1")));
    QString why;
    EXPECT_FALSE(SetAnsiCodePage(QStringLiteral("no-such-page"), &why));
    EXPECT_EQ(why, QStringLiteral("unknown code page no-such-page"));

    struct Case
    {
        const char* page;
        const char* why;
    };
    // The first eight are refused for using more than one byte per character. cp874 is
    // single-byte, but two bytes sharing a character could not both be encoded back.
    const Case cases[] = {
        {"UTF-8", "UTF-8 is not a single-byte code page"},
        {"UTF-16", "UTF-16 is not a single-byte code page"},
        {"UTF-32", "UTF-32 is not a single-byte code page"},
        {"Shift_JIS", "Shift_JIS is not a single-byte code page"},
        {"GBK", "GBK is not a single-byte code page"},
        {"EUC-JP", "EUC-JP is not a single-byte code page"},
        {"UTF-7", "UTF-7 is not a single-byte code page"},
        {"ISO-2022-JP", "ISO-2022-JP is not a single-byte code page"},
        {"cp874", "the code page cp874 decodes bytes 0xA0 and 0xE8 to the same character"},
    };
    for (const Case& c : cases) {
        if (!QStringDecoder(c.page).isValid())
            continue; // not every Qt build converts every page
        // Emptied so that a refusal that writes no message cannot pass on the text of the case
        // before.
        why.clear();
        EXPECT_FALSE(SetAnsiCodePage(QString::fromLatin1(c.page), &why)) << c.page;
        EXPECT_EQ(why, QString::fromLatin1(c.why));
    }
    EXPECT_EQ(AnsiCodePage(), QStringLiteral("ISO-8859-1"));
}

} // namespace
