/*
 * Checks how an image list is written to and read from a stream, and when the property writer
 * considers it worth storing. Most tests start from the same three drawn pictures, turn them into
 * bytes, and then read those bytes back whole, cut short or altered byte by byte. The expected
 * layout is a 32-bit picture count followed by one complete bitmap file per picture. Reading
 * appends to the list, and pictures loaded before an error stay in it, so the failure tests check
 * the count as well as the exception.
 */
#include "controls/OxImgLst.h"

#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads four bytes as a little-endian number, starting at the highest byte and shifting down. The
// cast to unsigned char keeps a byte such as 0xFF from being sign-extended over the others. At + 3
// must lie inside B.
std::uint32_t U32At(const std::string& B, std::size_t At)
{
    std::uint32_t V = 0;
    for (int I = 3; I >= 0; --I)
        V = (V << 8) | static_cast<unsigned char>(B[At + static_cast<std::size_t>(I)]);
    return V;
}

// Three 16 x 16 pictures on white: a closed folder, an open folder and a record.
void AddMainWindowPictures(TOxImageList& List)
{
    for (int Kind = 0; Kind < 3; ++Kind) {
        TBitmap B(16, 16);
        TCanvas& C = B.Canvas();
        C.SetBrushColor(clWhite);
        C.FillRect({0, 0, 16, 16});
        // White is the mask colour, so whatever stays unpainted becomes transparent. The open
        // folder's pale yellow has a blue part of 128 and therefore stays opaque.
        if (Kind < 2) {
            C.SetBrushColor(RGBColor(128, 128, 0));
            C.FillRect({1, 3, 7, 5});
            C.SetBrushColor(Kind == 0 ? clYellow : RGBColor(255, 255, 128));
            C.FillRect({1, 5, 15, 14});
            C.SetPenColor(clBlack);
            C.MoveTo(1, 14);
            C.LineTo(15, Kind == 0 ? 14 : 8);
        } else {
            C.SetBrushColor(clSilver);
            C.FillRect({3, 1, 13, 15});
            C.SetBrushColor(clNavy);
            C.FillRect({5, 4, 11, 5});
            C.FillRect({5, 7, 11, 8});
            C.FillRect({5, 10, 9, 11});
        }
        List.AddMasked(B, clWhite);
    }
}

// Replaces the whole content, so a shorter value leaves no tail of the previous one, and rewinds,
// because writing leaves the position at the end where a reader would find nothing.
void Fill(TMemoryStream& S, const std::string& Bytes)
{
    S.Clear();
    if (!Bytes.empty())
        S.WriteBuffer(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
    S.SetPosition(0);
}

// Calls WriteData directly, without the decision WriteBinaryProperty makes about whether to store
// anything.
std::string Bitmap(const TOxImageList& List)
{
    TMemoryStream S;
    List.WriteData(S);
    return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

} // namespace

TEST(OxImageList, MainWindowPicturesAsStored)
{
    TOxImageList List;
    AddMainWindowPictures(List);
    std::string Value;
    ASSERT_TRUE(WriteBinaryProperty(List, "Bitmap", Value));
    // Each picture takes 54 header bytes plus 16 * 16 * 4 pixel bytes, which is 1078; the count
    // adds 4, so 4 + 3 * 1078 = 3238.
    ASSERT_EQ(Value.size(), 3238u);
    EXPECT_EQ(U32At(Value, 0), 3u);
    for (std::size_t I = 0; I < 3; ++I) {
        SCOPED_TRACE(I);
        const std::size_t At = 4 + I * 1078;
        EXPECT_EQ(Value.substr(At, 2), "BM");
        EXPECT_EQ(U32At(Value, At + 2), 1078u);
        EXPECT_EQ(U32At(Value, At + 10), 54u);
        EXPECT_EQ(U32At(Value, At + 14), 40u);
        EXPECT_EQ(U32At(Value, At + 18), 16u);
        EXPECT_EQ(U32At(Value, At + 22), 16u);
        EXPECT_EQ(U32At(Value, At + 26), 1u | (32u << 16)); // planes, bits per pixel
        EXPECT_EQ(U32At(Value, At + 30), 0u);               // uncompressed
        // A positive height means rows are stored bottom-up, so the first pixel after the headers
        // is the bottom-left one. The mask drops the fourth byte, which is not part of the colour.
        EXPECT_EQ(U32At(Value, At + 54) & 0xFFFFFF, 0xFFFFFFu) << "the bottom-left pixel is white";
    }

    TOxImageList Copy;
    ASSERT_TRUE(ReadBinaryProperty(Copy, "Bitmap", Value));
    ASSERT_EQ(Copy.Count(), 3);
    for (int I = 0; I < 3; ++I) {
        const QImage A = List.ImageAt(I), B = Copy.ImageAt(I);
        int Transparent = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                ASSERT_EQ(qAlpha(A.pixel(X, Y)), qAlpha(B.pixel(X, Y))) << I << " " << X << "," << Y;
                // Only the transparency itself must survive for a masked pixel; its colour is not
                // compared.
                if (qAlpha(A.pixel(X, Y)) == 0) {
                    ++Transparent;
                    continue;
                }
                ASSERT_EQ(A.pixel(X, Y), B.pixel(X, Y)) << I << " " << X << "," << Y;
            }
        // Both bounds matter: a lost mask would give 0 transparent pixels and a mask over
        // everything would give 256.
        EXPECT_GT(Transparent, 0);
        EXPECT_LT(Transparent, 256);
    }
    EXPECT_TRUE(List.Equal(&Copy));
    EXPECT_EQ(Bitmap(Copy), Value);
}

TEST(OxImageList, EmptyListAndZeroCount)
{
    TOxImageList Empty;
    std::string Value;
    EXPECT_FALSE(WriteBinaryProperty(Empty, "Bitmap", Value));
    // Four zero bytes are a count of zero, which is valid input although the writer stores nothing
    // for an empty list.
    ASSERT_TRUE(ReadBinaryProperty(Empty, "Bitmap", std::string(4, '\0')));
    EXPECT_EQ(Empty.Count(), 0);
}

TEST(OxImageList, ReadingIntoAFilledListFailsAfterAppending)
{
    TOxImageList Source;
    AddMainWindowPictures(Source);
    const std::string Value = Bitmap(Source);
    TOxImageList Target;
    AddMainWindowPictures(Target);
    TMemoryStream S;
    Fill(S, Value);
    try {
        // The three stored pictures join the three already there, so the list ends with 6 where
        // the stream announced 3, and that mismatch raises the error.
        Target.ReadData(S);
        FAIL() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_STREQ(E.what(), "Failed to load OxImageList");
    }
    EXPECT_EQ(Target.Count(), 6);
}

TEST(OxImageList, BadValuesFailWithReadErrors)
{
    TOxImageList Source;
    AddMainWindowPictures(Source);
    const std::string Value = Bitmap(Source);
    TMemoryStream S;

    TOxImageList Cut;
    // Leaves the count, the first picture whole and 500 bytes of the second.
    Fill(S, Value.substr(0, 4 + 1078 + 500));
    EXPECT_THROW(Cut.ReadData(S), EReadError);
    EXPECT_EQ(Cut.Count(), 1) << "images read before the error stay";

    // The count becomes 0x7FFFFFFF with a single picture behind it, so reading must stop at the
    // end of the data and not rely on the count.
    std::string Huge = Value.substr(0, 4 + 1078);
    Huge[0] = '\xFF';
    Huge[1] = '\xFF';
    Huge[2] = '\xFF';
    Huge[3] = '\x7F';
    std::string NotABitmap = Value;
    NotABitmap[4] = 'X';
    std::string SizeBeyondEnd = Value.substr(0, 4 + 1078);
    // Changes the lowest and highest byte of the file size, turning 1078 (0x00000436) into
    // 0x7F00047F.
    SizeBeyondEnd[4 + 2] = '\x7F';
    SizeBeyondEnd[4 + 5] = '\x7F';
    std::string Negative = Value;
    // The count bytes now read as 0xFFFFFFFE, which is -2 as a signed number.
    Negative[0] = '\xFE';
    Negative[1] = Negative[2] = Negative[3] = '\xFF';
    std::string HugeDimensions = Value.substr(0, 4 + 1078);
    HugeDimensions[4 + 18 + 3] = '\x10'; // width 0x10000010: far more pixels than bytes
    for (const std::string* Bad : {&Huge, &NotABitmap, &SizeBeyondEnd, &Negative, &HugeDimensions}) {
        TOxImageList L;
        Fill(S, *Bad);
        EXPECT_THROW(L.ReadData(S), EReadError);
        EXPECT_LE(L.Count(), 1);
    }
}

TEST(OxImageList, BitmapsOfAnotherSizeMakeTheCountDiffer)
{
    TOxImageList Wide(32, 16);
    TBitmap B(32, 16);
    B.Canvas().SetBrushColor(clRed);
    B.Canvas().FillRect({0, 0, 32, 16});
    Wide.AddMasked(B, clWhite);
    TOxImageList Narrow(16, 16);
    TMemoryStream S;
    // The 32-pixel picture is cut into two 16-pixel ones on reading, so the list holds 2 against a
    // stored count of 1.
    Fill(S, Bitmap(Wide));
    EXPECT_THROW(Narrow.ReadData(S), EReadError);
    EXPECT_EQ(Narrow.Count(), 2) << "one stored image became two";
}

TEST(OxImageList, EqualityAndTheAncestorRule)
{
    TOxImageList A, B, C;
    AddMainWindowPictures(A);
    AddMainWindowPictures(B);
    AddMainWindowPictures(C);
    C.Delete(2);
    EXPECT_TRUE(A.Equal(&B));
    EXPECT_FALSE(A.Equal(&C));
    EXPECT_FALSE(A.Equal(nullptr));
    TOxImageList E1, E2;
    EXPECT_TRUE(E1.Equal(&E2));

    TBitmap Dot(16, 16);
    Dot.Canvas().SetBrushColor(clGreen);
    Dot.Canvas().FillRect({0, 0, 16, 16});
    // B gets back to three pictures with a different last one, so equal counts alone cannot pass
    // for equality.
    B.Delete(2);
    B.AddMasked(Dot, clWhite);
    EXPECT_FALSE(A.Equal(&B));

    std::string Value;
    EXPECT_FALSE(WriteBinaryProperty(A, "Bitmap", Value, &A)) << "equal to its ancestor";
    EXPECT_TRUE(WriteBinaryProperty(A, "Bitmap", Value, &B));
    // E1 is empty and would not be stored without an ancestor, but an ancestor of another class
    // cannot be equal to it, so it is written.
    TImageList PlainAncestor;
    EXPECT_TRUE(WriteBinaryProperty(E1, "Bitmap", Value, &PlainAncestor)) << "an ancestor of another class";
}
