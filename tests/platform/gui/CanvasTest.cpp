/*
 * Draws on small in-memory bitmaps and compares the pixels with pictures written as text, so an
 * expected value reads like a drawing. The usual path is to wipe a bitmap to white, draw through
 * its canvas and read the pixels back. Text is judged by measured widths and by where dark pixels
 * fall, because glyph shapes depend on the font. One test reads recorded drawing calls instead of
 * pixels. Wiping leaves the brush white, so a test that fills afterwards sets its own brush colour
 * first.
 */
#include "platform/gui/Canvas.h"
#include "platform/gui/Bitmap.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pixels of a bitmap as a string of '#' (black) and '.' (anything else), row by row.
std::string Picture(const TBitmap& B)
{
    // A newline closes each row, the last one too, so a 5 by 4 bitmap gives 24 characters and an
    // expected string must end in a newline.
    std::string S;
    for (int Y = 0; Y < B.Height(); ++Y) {
        for (int X = 0; X < B.Width(); ++X)
            S += B.Pixel(X, Y) == clBlack ? '#' : '.';
        S += '\n';
    }
    return S;
}

// Right and bottom of a rectangle are exclusive, so {0, 0, W, H} covers the whole bitmap. The
// bitmap comes back by reference so that a caller can go straight on to its canvas.
TBitmap& White(TBitmap& B, int W, int H)
{
    B.SetSize(W, H);
    B.Canvas().SetBrushColor(clWhite);
    B.Canvas().FillRect({0, 0, W, H});
    return B;
}

} // namespace

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    // The start point is drawn and the end point is not, whatever the direction: from x 4 back to
    // x 0, pixels 4, 3, 2 and 1 turn black. A line that ends where it starts therefore draws
    // nothing.
    const struct
    {
        TPoint From, To;
        const char* Expected;
    } Cases[] = {
        {{0, 0}, {4, 0}, "####.\n.....\n.....\n.....\n"}, {{4, 1}, {0, 1}, ".....\n.####\n.....\n.....\n"},
        {{2, 3}, {2, 0}, ".....\n..#..\n..#..\n..#..\n"}, {{0, 0}, {3, 3}, "#....\n.#...\n..#..\n.....\n"},
        {{1, 1}, {1, 1}, ".....\n.....\n.....\n.....\n"},
    };
    for (const auto& C : Cases) {
        TBitmap B;
        White(B, 5, 4).Canvas().SetPenColor(clBlack);
        B.Canvas().MoveTo(C.From.X, C.From.Y);
        B.Canvas().LineTo(C.To.X, C.To.Y);
        // The pen still lands on the undrawn end point, so a following LineTo starts there and
        // fills it in.
        EXPECT_EQ(B.Canvas().PenPos(), C.To);
        EXPECT_EQ(Picture(B), C.Expected) << C.From.X << "," << C.From.Y;
    }
}

TEST(Canvas, FillFrameAndInversions)
{
    TBitmap B;
    White(B, 6, 5);
    TCanvas& C = B.Canvas();
    // FrameRect takes its colour from the brush, not from the pen, which is why no pen is set
    // here.
    C.SetBrushColor(clBlack);
    C.FrameRect({0, 0, 6, 5});
    C.FillRect({2, 2, 4, 3});
    EXPECT_EQ(Picture(B), "######\n#....#\n#.##.#\n#....#\n######\n");
    C.SetBrushStyle(bsClear);
    C.FillRect({0, 0, 6, 5});
    EXPECT_EQ(Picture(B), "######\n#....#\n#.##.#\n#....#\n######\n") << "a clear brush fills nothing";

    const std::string Before = Picture(B);
    // Columns 1 to 4 of rows 1 to 3 are inverted: the white ring turns black and the two black
    // pixels at columns 2 and 3 turn white. A second inversion must restore the picture exactly.
    C.InvertRect({1, 1, 5, 4});
    EXPECT_EQ(Picture(B), "######\n######\n##..##\n######\n######\n");
    C.InvertRect({1, 1, 5, 4});
    EXPECT_EQ(Picture(B), Before);

    TBitmap F;
    White(F, 5, 4);
    F.Canvas().DrawFocusRect({0, 0, 5, 4});
    // The dots sit on border pixels where x + y is even, so row 1 has none at x 0 or 4 and row 3
    // has them at 1 and 3.
    EXPECT_EQ(Picture(F), "#.#.#\n.....\n#...#\n.#.#.\n");
    F.Canvas().DrawFocusRect({0, 0, 5, 4});
    EXPECT_EQ(Picture(F), ".....\n.....\n.....\n.....\n") << "drawn twice, the frame is gone";
}

TEST(Canvas, EdgesUseTheButtonColours)
{
    TBitmap B;
    White(B, 6, 6);
    TCanvas& C = B.Canvas();
    C.DrawEdge({0, 0, 6, 6}, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // A bitmap pixel holds a plain colour, so the system colour is first resolved through the
    // canvas's own palette and converted back before comparing.
    auto Is = [&](int X, int Y, TColor Sys) {
        return B.Pixel(X, Y) == QColorToColor(ColorToQColor(Sys, C.Palette()));
    };
    // The raised edge is two pixels deep: columns 0 and 5 belong to the outer ring, 1 and 4 to the
    // inner one, and BF_MIDDLE fills the rest with the button face.
    EXPECT_TRUE(Is(0, 2, cl3DLight));
    EXPECT_TRUE(Is(2, 0, cl3DLight));
    EXPECT_TRUE(Is(5, 2, cl3DDkShadow));
    EXPECT_TRUE(Is(2, 5, cl3DDkShadow));
    EXPECT_TRUE(Is(1, 2, clBtnHighlight));
    EXPECT_TRUE(Is(4, 2, clBtnShadow));
    EXPECT_TRUE(Is(2, 2, clBtnFace));

    White(B, 6, 6);
    C.DrawEdge({0, 0, 6, 6}, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
    EXPECT_TRUE(Is(5, 2, clBtnHighlight));
    EXPECT_EQ(B.Pixel(0, 2), clWhite) << "only the sides asked for";
}

TEST(Canvas, TextMeasureClipAndAlignment)
{
    TBitmap B;
    White(B, 200, 20);
    TCanvas& C = B.Canvas();
    C.Font().SetColor(clBlack);
    const std::int32_t W = C.TextWidth("Hello");
    EXPECT_GT(W, 10);
    // DT_CALCRECT keeps the left and top given here and only moves right and bottom, so the right
    // side becomes 5 plus the text width.
    TRect R{5, 3, 0, 0};
    C.DrawText("Hello", R, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(R.Right, 5 + W);
    EXPECT_GT(R.Bottom, 3 + 8);
    TRect P{0, 0, 0, 0};
    C.DrawText("&Hello", P, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(P.Right, W) << "a mnemonic prefix is not drawn";
    P = {0, 0, 0, 0};
    C.DrawText("&Hello", P, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(P.Right, W);

    // X1 is exclusive, so neighbouring ranges share no column. The grey limit of 160 also catches
    // smoothed strokes that never reach full black.
    auto Inked = [&B](int X0, int X1) {
        for (int X = X0; X < X1; ++X)
            for (int Y = 0; Y < B.Height(); ++Y)
                if (qGray(ColorToQColor(B.Pixel(X, Y)).rgb()) < 160)
                    return true;
        return false;
    };
    // A long text in a narrow box: clipped to the box, ending in an ellipsis.
    TRect Narrow{10, 0, 40, 20};
    C.DrawText("A rather long caption", Narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    EXPECT_TRUE(Inked(10, 40));
    EXPECT_FALSE(Inked(40, 200));
    EXPECT_FALSE(Inked(0, 10));

    White(B, 200, 20);
    TRect Right{0, 0, 200, 20};
    C.DrawText("Hi", Right, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    EXPECT_FALSE(Inked(0, 180));
    EXPECT_TRUE(Inked(180, 200));
}

TEST(Canvas, RecorderSeesEveryCanvas)
{
    QWidget W;
    W.resize(50, 20);
    // Recorders nest: the newest one receives the calls, and the one before it takes over again
    // when the inner scope closes. Nothing is passed on to the outer one.
    TCanvasRecorder Outer;
    {
        TCanvasRecorder Inner;
        TBitmap B(10, 10);
        B.Canvas().SetBrushColor(clRed);
        B.Canvas().FillRect({1, 2, 3, 4});
        B.Canvas().Font().SetStyle(fsBold);
        TRect R{0, 0, 10, 10};
        B.Canvas().DrawText("x", R, DT_SINGLELINE | DT_VCENTER);
        // Setting a colour or a font style makes no record of its own; the value in force is
        // stored with the next drawing call.
        ASSERT_EQ(Inner.Records.size(), 2u);
        EXPECT_EQ(Inner.Records[0].Kind, TDrawKind::FillRect);
        EXPECT_EQ(Inner.Records[0].R, (TRect{1, 2, 3, 4}));
        EXPECT_EQ(Inner.Records[0].Color, clRed);
        EXPECT_EQ(Inner.Records[1].Text, "x");
        EXPECT_EQ(Inner.Records[1].Style, static_cast<TFontStyles>(fsBold));
        EXPECT_EQ(Inner.Records[1].Flags, DT_SINGLELINE | DT_VCENTER);
        EXPECT_EQ(Inner.OfKind(TDrawKind::Text).size(), 1u);
        EXPECT_EQ(TCanvasRecorder::Current(), &Inner);
    }
    EXPECT_TRUE(Outer.Records.empty());
    EXPECT_EQ(TCanvasRecorder::Current(), &Outer);
    QImage Img(50, 20, QImage::Format_RGB32);
    TCanvas C(Img, {0, 0, 50, 20});
    C.SetPenColor(clBlue);
    C.MoveTo(0, 1);
    C.LineTo(9, 1);
    ASSERT_EQ(Outer.OfKind(TDrawKind::Line, &Img).size(), 1u);
    EXPECT_EQ(Outer.Records[0].From, (TPoint{0, 1}));
    EXPECT_EQ(Outer.Records[0].To, (TPoint{9, 1}));
    EXPECT_EQ(Outer.Records[0].Color, clBlue);
    EXPECT_TRUE(Outer.OfKind(TDrawKind::Line, &W).empty());
}

TEST(Canvas, ClipRectLimitsDrawing)
{
    TBitmap B;
    White(B, 6, 2);
    TCanvas& C = B.Canvas();
    EXPECT_EQ(C.ClipRect(), (TRect{0, 0, 6, 2}));
    C.SetClipRect({2, 0, 4, 2});
    C.SetBrushColor(clBlack);
    C.FillRect({0, 0, 6, 2});
    EXPECT_EQ(Picture(B), "..##..\n..##..\n");
    C.RestoreClip();
    C.FillRect({0, 0, 1, 1});
    EXPECT_EQ(Picture(B), "#.##..\n..##..\n");
}

TEST(Canvas, DrawsBitmapsWithTheirTransparency)
{
    TBitmap Src(3, 1);
    Src.SetPixel(0, 0, clBlack);
    Src.SetPixel(1, 0, clRed);
    Src.SetPixel(2, 0, clBlack);
    TBitmap Dest;
    White(Dest, 4, 1);
    Dest.Canvas().Draw(1, 0, Src);
    EXPECT_EQ(Picture(Dest), ".#.#\n");
    EXPECT_EQ(Dest.Pixel(2, 0), clRed);

    White(Dest, 4, 1);
    Src.SetTransparent(true); // the bottom-left colour, black, is skipped
    Dest.Canvas().Draw(1, 0, Src);
    EXPECT_EQ(Dest.Pixel(1, 0), clWhite);
    EXPECT_EQ(Dest.Pixel(2, 0), clRed);

    White(Dest, 4, 1);
    // CopyRect ignores the transparency that is still switched on: source columns 1 and 2 arrive
    // as red and black.
    Dest.Canvas().CopyRect({0, 0, 2, 1}, Src, {1, 0, 3, 1});
    EXPECT_EQ(Dest.Pixel(0, 0), clRed);
    EXPECT_EQ(Dest.Pixel(1, 0), clBlack);
}

// A text drawn on one line shows each line break as one space, in its width and in its
// pixels; Qt alone draws the break as nothing and runs the lines' words together.
TEST(Canvas, LineBreaksShowAsOneSpace)
{
    auto drawn = [](const AnsiString& Text) {
        TBitmap B;
        White(B, 200, 20);
        B.Canvas().Font().SetColor(clBlack);
        TRect R{2, 0, 200, 20};
        B.Canvas().DrawText(Text, R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        return Picture(B);
    };
    TBitmap B;
    White(B, 10, 10);
    const std::string expected = drawn("PIN letter Call first");
    for (const AnsiString text : {"PIN letter\r\nCall first", "PIN letter\nCall first", "PIN letter\rCall first"}) {
        EXPECT_EQ(B.Canvas().TextWidth(text), B.Canvas().TextWidth("PIN letter Call first"));
        EXPECT_EQ(drawn(text), expected);
    }
    // Each break counts by itself, with "\r\n" as one: the two in the middle give two spaces and
    // the last gives a trailing space.
    EXPECT_EQ(OneLineText(QStringLiteral("a\r\n\r\nb\n")), QStringLiteral("a  b "));
}
