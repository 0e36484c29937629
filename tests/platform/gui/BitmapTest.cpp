/*
 * Checks how TBitmap reads and writes BMP data and how it behaves as a picture in memory. Files
 * are built byte by byte with TBytes, Bmp and Raw, pass through a memory stream in Load, and are
 * then compared pixel by pixel; Save goes the other way. Most reading cases encode the same 3 x 2
 * picture, so one pair of expected rows serves every format. The remaining tests cover the exact
 * bytes written, damaged files and changes of size.
 */
#include "platform/gui/Bitmap.h"

#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Appends values low byte first, as BMP stores them. Each call returns the object, so a chain of
// calls lists the fields in file order.
struct TBytes
{
    std::string B;
    TBytes& U8(int V)
    {
        B.push_back(static_cast<char>(V));
        return *this;
    }
    TBytes& U16(int V) { return U8(V & 0xFF).U8((V >> 8) & 0xFF); }
    TBytes& U32(std::uint32_t V) { return U16(static_cast<int>(V & 0xFFFF)).U16(static_cast<int>(V >> 16)); }
};

// A BMP file of a 3 x 2 image with the given bits per pixel and rows (as stored, bottom row first
// unless TopDown), each row padded to 4 bytes by the caller.
std::string Bmp(int Bits, const std::vector<std::uint32_t>& Palette, const std::string& Rows,
                bool TopDown = false, std::uint32_t ClrUsed = 0)
{
    // Pixels begin after the 14-byte file header, the 40-byte info header and four bytes per
    // colour: with six colours, at 78.
    const std::uint32_t Off = 14 + 40 + static_cast<std::uint32_t>(Palette.size()) * 4;
    TBytes F;
    F.U8('B').U8('M').U32(Off + static_cast<std::uint32_t>(Rows.size())).U32(0).U32(Off);
    // A negative height marks rows stored top first; -2 goes in as its unsigned 32-bit pattern.
    F.U32(40).U32(3).U32(TopDown ? static_cast<std::uint32_t>(-2) : 2u).U16(1).U16(Bits).U32(0);
    F.U32(static_cast<std::uint32_t>(Rows.size())).U32(2835).U32(2835).U32(ClrUsed).U32(0);
    for (std::uint32_t C : Palette)
        F.U32(C); // 0x00RRGGBB as B, G, R, 0
    F.B += Rows;
    return F.B;
}

void Load(TBitmap& B, const std::string& Bytes)
{
    TMemoryStream S;
    S.WriteBuffer(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
    // Writing leaves the position at the end, where a load would find nothing.
    S.SetPosition(0);
    B.LoadFromStream(S);
}

std::string Save(const TBitmap& B)
{
    TMemoryStream S;
    B.SaveToStream(S);
    return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Takes numbers so that zero bytes are kept; a string literal converted to std::string would stop
// at the first one.
std::string Raw(std::initializer_list<int> Bytes)
{
    std::string S;
    for (int V : Bytes)
        S.push_back(static_cast<char>(V));
    return S;
}

// Expected picture of every fixture: top row red, green, blue; bottom row white, black, grey.
const TColor Top[] = {clRed, clLime, clBlue};
const TColor Bottom[] = {clWhite, clBlack, clGray};

} // namespace

TEST(Bitmap, ReadsUncompressedFormats)
{
    // Entries 0 to 2 are the top row and 3 to 5 the bottom row, so the pixel bytes in the cases
    // are simply these indexes.
    const std::vector<std::uint32_t> Pal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    // Rows are padded to 4 bytes: three 8-bit pixels take one filler byte, three 24-bit pixels (9
    // bytes) take three. In 4 bit the high half comes first, so 0x34, 0x50 is 3, 4, 5. The
    // paletted cases pass a colour count of 6, since 0 would mean the full 16 or 256 entries. The
    // 9s in the 32-bit top row check that the fourth byte does not affect the colour.
    const struct
    {
        const char* Name;
        std::string File;
        TPixelFormat Format;
    } Cases[] = {
        {"8 bit", Bmp(8, Pal, Raw({3, 4, 5, 0, 0, 1, 2, 0}), false, 6), pf8bit},
        {"8 bit top-down", Bmp(8, Pal, Raw({0, 1, 2, 0, 3, 4, 5, 0}), true, 6), pf8bit},
        {"4 bit", Bmp(4, Pal, Raw({0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0}), false, 6), pf4bit},
        {"24 bit", Bmp(24, {}, Raw({255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0,
                                    0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0})),
         pf24bit},
        {"32 bit", Bmp(32, {}, Raw({255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128, 0,
                                    0,   0,   255, 9, 0, 255, 0, 9, 255, 0,   0,   9})),
         pf32bit},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B;
        Load(B, C.File);
        ASSERT_EQ(B.Width(), 3);
        ASSERT_EQ(B.Height(), 2);
        EXPECT_EQ(B.PixelFormat(), C.Format);
        for (int X = 0; X < 3; ++X) {
            EXPECT_EQ(B.Pixel(X, 0), Top[X]) << X;
            EXPECT_EQ(B.Pixel(X, 1), Bottom[X]) << X;
        }
        EXPECT_EQ(B.TransparentColor(), clWhite) << "the bottom-left pixel";
    }
}

TEST(Bitmap, ReadsOneBitAndCoreHeaders)
{
    // 1 bit: palette black, white; the bottom row white black white, the top row black white black.
    TBitmap B;
    // The highest bit is the leftmost pixel: 0xA0 is 1010 0000, so the bottom row starts with 1,
    // 0, 1.
    Load(B, Bmp(1, {0x000000, 0xFFFFFF}, Raw({0xA0, 0, 0, 0, 0x40, 0, 0, 0})));
    EXPECT_EQ(B.PixelFormat(), pf1bit);
    EXPECT_EQ(B.Pixel(0, 1), clWhite);
    EXPECT_EQ(B.Pixel(1, 1), clBlack);
    EXPECT_EQ(B.Pixel(1, 0), clWhite);
    EXPECT_EQ(B.Pixel(2, 0), clBlack);

    // The 12-byte core header with three-byte palette entries.
    TBytes F;
    // Pixels start at 14 + 12 + 6 = 32, and the single padded row brings the file to 36 bytes.
    // Width and height are 16-bit fields in this header.
    F.U8('B').U8('M').U32(14 + 12 + 6 + 4).U32(0).U32(14 + 12 + 6);
    F.U32(12).U16(1).U16(1).U16(1).U16(1);
    F.U8(0).U8(0).U8(255).U8(0).U8(255).U8(0); // red, green
    // The top bit selects entry 1, green.
    F.U8(0x80).U8(0).U8(0).U8(0);
    Load(B, F.B);
    EXPECT_EQ(B.Width(), 1);
    EXPECT_EQ(B.Pixel(0, 0), clLime);
}

TEST(Bitmap, WritesTheWindowsLayout)
{
    TBitmap B(16, 16);
    B.SetPixelFormat(pf32bit);
    B.SetPixel(0, 15, clRed);
    B.SetPixel(15, 0, RGBColor(1, 2, 3));
    const std::string File = Save(B);
    // 54 header bytes and 16 * 16 * 4 = 1024 pixel bytes make 1078, or 0x436, seen in the header
    // as 0x36, 4.
    ASSERT_EQ(File.size(), 1078u);
    const std::string Header = Raw({'B', 'M', 0x36, 4,  0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0, 0, 0, 16,
                                    0,   0,   0,    16, 0, 0, 0, 1, 0, 32, 0,  0, 0, 0, 0,  0, 4, 0, 0});
    // Compares the first 38 bytes, up to and including the image size; the header fields after it
    // are left unchecked.
    EXPECT_EQ(File.substr(0, Header.size()), Header);
    EXPECT_EQ(File.substr(54, 8), Raw({0, 0, 255, 0, 255, 255, 255, 0}))
        << "bottom row first, B G R and a zero";
    // The top right pixel is the last one stored, at 1078 - 4.
    EXPECT_EQ(File.substr(1074, 4), Raw({3, 2, 1, 0}));
}

TEST(Bitmap, RoundTripsEveryWrittenFormat)
{
    for (TPixelFormat F : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit, pfDevice}) {
        SCOPED_TRACE(static_cast<int>(F));
        // At 13 pixels a row takes 2, 7, 13 or 39 bytes in 1, 4, 8 and 24 bit, none a multiple of
        // 4.
        TBitmap B(13, 5); // rows that need padding
        B.SetPixelFormat(F);
        B.Canvas().SetBrushColor(clBlack);
        B.Canvas().FillRect({0, 0, 6, 5});
        // One bit per pixel has room for two colours only, and black and white already take them.
        if (F != pf1bit) {
            B.Canvas().SetBrushColor(clRed);
            B.Canvas().FillRect({6, 0, 9, 2});
        }
        TBitmap Copy;
        Load(Copy, Save(B));
        ASSERT_EQ(Copy.Width(), 13);
        ASSERT_EQ(Copy.Height(), 5);
        for (int Y = 0; Y < 5; ++Y)
            for (int X = 0; X < 13; ++X)
                ASSERT_EQ(Copy.Pixel(X, Y), B.Pixel(X, Y)) << X << "," << Y;
        // pfDevice is written as 32 bit, so that is the format read back.
        EXPECT_EQ(Copy.PixelFormat(), F == pfDevice ? pf32bit : F);
    }
}

TEST(Bitmap, ReadsExactlyItsOwnBytes)
{
    TBitmap A(2, 2), B(5, 1);
    A.Canvas().SetBrushColor(clRed);
    A.Canvas().FillRect({0, 0, 2, 2});
    // Two files back to back: the second load works only if the first stops exactly at the end of
    // its own file.
    const std::string Two = Save(A) + Save(B);
    TMemoryStream S;
    S.WriteBuffer(Two.data(), static_cast<std::int32_t>(Two.size()));
    S.SetPosition(0);
    TBitmap R;
    R.LoadFromStream(S);
    EXPECT_EQ(R.Pixel(1, 1), clRed);
    R.LoadFromStream(S);
    EXPECT_EQ(R.Width(), 5);
    EXPECT_EQ(S.Position(), S.Size());
}

TEST(Bitmap, BadFilesRaiseReadErrors)
{
    const std::string Good = Bmp(24, {}, std::string(24, '\0'));
    // Overwrites bytes in place, so the 78-byte length stays the same and only the chosen field is
    // wrong.
    auto With = [&Good](std::size_t At, std::string Bytes) {
        std::string S = Good;
        S.replace(At, Bytes.size(), Bytes);
        return S;
    };
    const struct
    {
        const char* Name;
        std::string File;
        // True where a header value is impossible, false where the header may pass but the bytes
        // run out. A declared size of 60 leaves 6 pixel bytes of the 24 needed, and 0x4000 rows of
        // 12 bytes would need 196608.
        bool Invalid; // EInvalidGraphic rather than a plain read error
    } Cases[] = {
        {"empty", "", false},
        {"short file header", Good.substr(0, 10), false},
        {"not BM", With(0, "XM"), true},
        {"size beyond the stream", With(2, Raw({0, 0, 0, 1})), false},
        {"size below the headers", With(2, Raw({20, 0, 0, 0})), true},
        {"cut pixels", Good.substr(0, Good.size() - 1), false},
        {"rows beyond the declared size", With(2, Raw({60, 0, 0, 0})), false},
        {"unknown header size", With(14, Raw({41, 0, 0, 0})), true},
        {"two planes", With(26, Raw({2})), true},
        {"16 colours in 1 bit", Bmp(1, {0, 0}, std::string(8, '\0'), false, 16), true},
        {"compressed", With(30, Raw({1})), true},
        {"7 bits", With(28, Raw({7})), true},
        {"huge width", With(18, Raw({0, 0, 0, 0x10})), true},
        {"huge height, few bytes", With(22, Raw({0, 0x40, 0, 0})), false},
        {"offset before the header", With(10, Raw({4, 0, 0, 0})), true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The size differs from the 3 x 2 of the files, so a load that changed the bitmap before
        // failing would show in the width.
        TBitmap B(4, 4);
        TMemoryStream S;
        if (!C.File.empty())
            S.WriteBuffer(C.File.data(), static_cast<std::int32_t>(C.File.size()));
        S.SetPosition(0);
        if (C.Invalid)
            EXPECT_THROW(B.LoadFromStream(S), EInvalidGraphic);
        else
            EXPECT_THROW(B.LoadFromStream(S), EReadError);
        EXPECT_EQ(B.Width(), 4) << "the bitmap is unchanged";
    }
}

TEST(Bitmap, SizeCanvasTransparencyAndMask)
{
    TBitmap B;
    EXPECT_TRUE(B.Empty());
    B.SetSize(4, 3);
    EXPECT_EQ(B.Pixel(3, 2), clWhite) << "new pixels are white";
    B.Canvas().SetBrushColor(clRed);
    B.Canvas().FillRect({0, 0, 2, 3});
    // Columns 0 to 3 keep their pixels and the new columns 4 and 5 take the current brush, red,
    // instead of white.
    B.SetSize(6, 3);
    EXPECT_EQ(B.Pixel(1, 1), clRed) << "kept";
    EXPECT_EQ(B.Pixel(5, 1), clRed) << "filled with the canvas brush";
    EXPECT_EQ(B.Pixel(3, 1), clWhite);
    // The width is 6, so x = 6 lies just outside; reading there gives clNone and does not raise.
    EXPECT_EQ(B.Pixel(6, 0), clNone);
    // Until a colour is set, the transparent colour follows the bottom-left pixel, red here; a set
    // colour then takes precedence.
    EXPECT_EQ(B.TransparentColor(), clRed);
    B.SetTransparentColor(clWhite);
    EXPECT_EQ(B.TransparentColor(), clWhite);

    // Pixels of the given colour turn white and the others black.
    B.Mask(clRed);
    EXPECT_EQ(B.Pixel(0, 0), clWhite);
    EXPECT_EQ(B.Pixel(3, 0), clBlack);
    EXPECT_THROW(B.SetSize(-1, 3), EInvalidGraphic);
    EXPECT_THROW(B.LoadFromResourceName("NoSuchBitmap"), EResNotFound);
    // A name with a path part is reported as not found, like an unknown one.
    EXPECT_THROW(B.LoadFromResourceName("../x"), EResNotFound);
}
