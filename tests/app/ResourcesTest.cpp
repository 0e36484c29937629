/*
 * Checks the data and resources built into the program by reading them back the way a consumer
 * would. Byte values are first measured raw, then written to a memory stream, rewound and loaded
 * through ReadData, so the layout and the reader are proved together. Pictures, glyphs and help
 * pages are opened through their resource paths. Sizes and counts are asserted ahead of the loops
 * and pixel reads that depend on them, so a wrong value ends the test before it indexes out of
 * range.
 */
#include "app/AppResources.h"
#include "app/LogoStrs.h"
#include "controls/OxHeader.h"
#include "controls/OxImgLst.h"
#include "platform/core/MemoryStream.h"

#include <QFile>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LogoStrs, TheTableHoldsEveryTextExactly)
{
    const struct
    {
        int Id;
        const char* Text;
    } table[] = {
        {1, "Untitled"},
        {2, "OK to overwrite %s?"},
        {3, "File contents were changed. Save before closing?"},
        {4, "Enter folder name, please:"},
        {5, ""},
        {6, "Failed to save %s"},
        {7, "Failed to load %s"},
        {8, "Really delete the selected record(s)?"},
        {9, "Passwords entered do not match. "},
    };
    for (const auto& row : table)
        EXPECT_STREQ(LoadStr(row.Id), row.Text) << row.Id;
}

TEST(ImageListValue, ThreeStoredBitmapsReadBackAsThePictures)
{
    const QByteArray value = ImageListBitmapValue();
    // A four-byte count and three bitmaps of 1078 bytes: 4 + 3 * 1078 = 3238. Each bitmap is 14 +
    // 40 bytes of headers and 16 * 16 * 4 = 1024 bytes of pixels.
    ASSERT_EQ(value.size(), 3238);
    std::int32_t count = 0;
    std::memcpy(&count, value.constData(), 4);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        const char* bmp = value.constData() + 4 + i * 1078;
        EXPECT_EQ(std::string(bmp, 2), "BM") << i;
        std::uint16_t bits = 0;
        // The bits-per-pixel field lies 14 bytes into the info header, after the 14-byte file
        // header; memcpy reads it whatever the alignment.
        std::memcpy(&bits, bmp + 28, 2);
        EXPECT_EQ(bits, 32) << i;
    }

    TMemoryStream stream;
    stream.WriteBuffer(value.constData(), value.size());
    // Writing leaves the position at the end, and ReadData starts from the current one.
    stream.SetPosition(0);
    TOxImageList list(16, 16);
    list.ReadData(stream);
    ASSERT_EQ(list.Count(), 3);
    const char* pictures[] = {":/images/ClosedFolder.xpm", ":/images/OpenFolder.xpm", ":/images/Record.xpm"};
    for (int i = 0; i < 3; ++i) {
        const QImage drawn = QImage(QString::fromLatin1(pictures[i])).convertToFormat(QImage::Format_ARGB32);
        // Both sides are brought to one format so that their pixels compare as plain ARGB numbers.
        const QImage read = list.ImageAt(i).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(read.size(), QSize(16, 16));
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb want = drawn.pixel(x, y);
                const QRgb got = read.pixel(x, y);
                // White is the bottom-left pixel's colour and so transparent.
                const bool white = (want & 0xFFFFFF) == 0xFFFFFF;
                ASSERT_EQ(qAlpha(got) == 0, white) << pictures[i] << " " << x << "," << y;
                if (!white) {
                    ++opaque;
                    ASSERT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << pictures[i] << " " << x << "," << y;
                }
            }
        // Guards against a picture that is nearly all white, for which the colour comparison above
        // would prove almost nothing.
        EXPECT_GT(opaque, 60) << pictures[i];
    }
}

TEST(HeaderSectionsValue, SixColumnsWithTheMaskedPair)
{
    const QByteArray value = HeaderSectionsDataValue();
    ASSERT_EQ(value.size(), 350);
    TMemoryStream stream;
    stream.WriteBuffer(value.constData(), value.size());
    stream.SetPosition(0);
    TOxHeaderSections sections(nullptr);
    sections.ReadData(stream);
    // ReadData must consume the value to its last byte, neither stopping early nor reading on.
    EXPECT_EQ(stream.Position(), 350);
    // Account and Password are the two masked columns; Account is also the one that cannot be
    // clicked.
    const struct
    {
        const char* Text;
        std::int32_t Width;
        bool Clickable, Password;
    } columns[] = {
        {"Site/Program name", 150, true, false}, {"Location", 150, true, false},
        {"Username/ID", 80, true, false},        {"Account", 100, false, true},
        {"Password", 100, true, true},           {"Additional info", 100, true, false},
    };
    ASSERT_EQ(sections.Count(), 6);
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < 6; ++i) {
        const TOxHeaderSection* section = sections.GetSectionByPos(i);
        EXPECT_EQ(section->Index(), i);
        EXPECT_EQ(section->Text, columns[i].Text);
        EXPECT_EQ(section->Width(), columns[i].Width);
        EXPECT_EQ(section->Clickable, columns[i].Clickable) << i;
        EXPECT_EQ(section->Password, columns[i].Password) << i;
        EXPECT_TRUE(section->Visible);
        EXPECT_EQ(section->Style, 0);
        EXPECT_EQ(section->MaxWidth, 10000);
        EXPECT_EQ(section->FieldType(), 1);
        EXPECT_FALSE(section->Editable());
        EXPECT_EQ(section->ImageIndex, 0);
        EXPECT_EQ(section->PictureAlign, 0);
        EXPECT_TRUE(section->UserText().empty());
        total += section->Width();
    }
    // 150 + 150 + 80 + 100 + 100 + 100.
    EXPECT_EQ(total, 680);
}

TEST(Glyphs, SixToolGlyphsAndTheIcon)
{
    InitAppResources();
    for (const char* name : {"New", "Open", "Save", "Exit", "Prop", "Delete"}) {
        const QImage glyph(QStringLiteral(":/glyphs/%1.xpm").arg(QLatin1String(name)));
        ASSERT_EQ(glyph.size(), QSize(16, 16)) << name;
        EXPECT_TRUE(glyph.hasAlphaChannel()) << name;
        EXPECT_EQ(qAlpha(glyph.pixel(0, 15)), 0) << name; // transparent around the picture
    }
    const QIcon icon = ProgramIcon();
    // QIcon may return a smaller pixmap than asked for, so the exact size is worth checking.
    EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
}

TEST(HelpPages, ContentsAndTheMainWindowsTopicAreBuiltIn)
{
    const QString contents = DefaultHelpFile();
    ASSERT_TRUE(QFile::exists(contents)) << contents.toStdString();
    QFile topic(QStringLiteral(":/help/topic70.html"));
    ASSERT_TRUE(topic.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(topic.readAll());
    for (const char* part : {"The main window", "Record commands", "File commands", "New folder", "Save As"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    // The contents page has to name the topic page, or a reader could not get from one to the
    // other.
    QFile page(contents);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("topic70.html")));
}

} // namespace
