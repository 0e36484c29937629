/*
 * Drives a shown header through properties and simulated mouse input, then checks what it draws in
 * two ways: the draw calls caught by a recorder and the pixels of the grabbed image. The fixture
 * owns both header and recorder, and a test usually sets up sections, calls Paint, then queries
 * the records, which describe that last paint only. Later tests also compare the grabbed image
 * with what the window system shows, which reveals areas that were never asked to repaint.
 */
#include "controls/OxHeader.h"

#include "controls/OxImgLst.h"
#include "platform/core/MemoryStream.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// H and Rec live for one test and outlast the locals of its body, so anything local that H points
// to, such as an image list, has to be detached before the body ends.
class HeaderPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the width is forced: the expected rectangles rely on 300, while the height stays
        // what the header chose for itself.
        H.resize(300, H.height());
        H.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&H));
        // Qt drops a move to where the mouse already is: start every test from the far corner.
        QTest::mouseMove(&H, QPoint(H.width() - 1, H.height() - 1));
    }
    // The cursor belongs to the global Screen object, not to H, so one left behind by a test would
    // carry over into the next.
    void TearDown() override { Screen().SetCursor(crDefault); }

    TOxHeaderSection* Add(std::int32_t Width, const char* Text)
    {
        TOxHeaderSection* S = H.Sections().AddSection();
        S->SetWidth(Width);
        S->Text = Text;
        return S;
    }
    // Paints the whole header once, recording, and returns the pixels.
    QImage Paint()
    {
        // Records of earlier paints would otherwise be counted again. A pointer from TextOf must
        // therefore not be kept across a call to Paint.
        Rec.Clear();
        return H.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    std::vector<TDrawRecord> Texts() const { return Rec.OfKind(TDrawKind::Text, &H); }
    // Gives the first text record with exactly this caption, or null when the caption was not
    // drawn, which tests use to prove that a text is absent.
    const TDrawRecord* TextOf(const std::string& Caption) const
    {
        for (const TDrawRecord& R : Rec.Records)
            if (R.Kind == TDrawKind::Text && R.Text == Caption)
                return &R;
        return nullptr;
    }
    // Resolves a system colour through the header's own palette, so expectations hold under
    // whatever palette the test runs with.
    QRgb Sys(TColor C) const { return ColorToQColor(C, H.palette()).rgb(); }

    TOxHeader H;
    TCanvasRecorder Rec;
};

const QRgb Grey = qRgb(128, 128, 128);
const QRgb White = qRgb(255, 255, 255);

// A 16 x 16 image list whose only image is a red square with a white (transparent) border.
void FillImages(TOxImageList& Images)
{
    TBitmap B(16, 16);
    B.Canvas().SetBrushColor(clWhite);
    B.Canvas().FillRect({0, 0, 16, 16});
    B.Canvas().SetBrushColor(clRed);
    B.Canvas().FillRect({2, 2, 14, 14});
    // White becomes the transparent colour, leaving a 12 x 12 red square at 2..13 in both
    // directions.
    Images.AddMasked(B, clWhite);
}

} // namespace

TEST_F(HeaderPaintTest, SortArrowsAndTheirRoom)
{
    TOxHeaderSection* S = Add(100, "Name");
    S->SetSortMark(1);
    QImage Img = Paint();
    auto Arrows = Rec.OfKind(TDrawKind::Bitmap, &H);
    ASSERT_EQ(Arrows.size(), 1u);
    // The arrow is 8 wide and ends 6 pixels before the section's right edge: 100 - 6 = 94, so it
    // starts at 86. The caption gives way and stops at that same 86.
    EXPECT_EQ(Arrows[0].R, (TRect{86, 6, 94, 11}));
    ASSERT_NE(TextOf("Name"), nullptr);
    EXPECT_EQ(TextOf("Name")->R, (TRect{7, 2, 86, 16}));
    // Ascending: a dark top row, white on the right flank, the button face where transparent.
    for (int X = 86; X < 94; ++X)
        EXPECT_EQ(Img.pixel(X, 6), Grey) << X;
    EXPECT_EQ(Img.pixel(87, 7), Grey);
    EXPECT_EQ(Img.pixel(93, 7), White);
    EXPECT_EQ(Img.pixel(86, 7), Sys(clBtnFace));
    EXPECT_EQ(Img.pixel(90, 10), White);
    EXPECT_EQ(Img.pixel(94, 6), Sys(clBtnFace)) << "the ninth column is not drawn";

    S->SetSortMark(7); // any other value: descending
    Img = Paint();
    EXPECT_EQ(Img.pixel(90, 6), Grey);
    EXPECT_EQ(Img.pixel(86, 6), Sys(clBtnFace));
    EXPECT_EQ(Img.pixel(86, 10), Grey);
    for (int X = 87; X < 94; ++X)
        EXPECT_EQ(Img.pixel(X, 10), White) << X;

    S->SetSortMark(0);
    Paint();
    EXPECT_TRUE(Rec.OfKind(TDrawKind::Bitmap, &H).empty());
    // Without an arrow the caption runs to 10 pixels before the section's edge, 100 - 10 = 90.
    EXPECT_EQ(TextOf("Name")->R, (TRect{7, 2, 90, 16}));
}

TEST_F(HeaderPaintTest, NoRoomForTheSortArrow)
{
    // The two widths sit on either side of the limit and differ in their records: at 19 the arrow
    // is dropped and a text call with an empty rectangle remains, at 20 the arrow is drawn and
    // there is no text call, hence the null.
    TOxHeaderSection* S = Add(19, "Narrow");
    S->SetSortMark(1);
    Paint();
    EXPECT_TRUE(Rec.OfKind(TDrawKind::Bitmap, &H).empty());
    ASSERT_NE(TextOf("Narrow"), nullptr);
    EXPECT_EQ(TextOf("Narrow")->R.Width(), 0) << "the caption area shrinks to nothing";

    S->SetWidth(20); // room for the arrow, none left for the caption
    Paint();
    EXPECT_EQ(Rec.OfKind(TDrawKind::Bitmap, &H).size(), 1u);
    EXPECT_EQ(TextOf("Narrow"), nullptr);
}

TEST_F(HeaderPaintTest, InvisibleSectionTakesNoSpace)
{
    Add(100, "One");
    Add(50, "Hidden")->Visible = false;
    Add(60, "Three");
    Paint();
    EXPECT_EQ(TextOf("Hidden"), nullptr);
    ASSERT_NE(TextOf("Three"), nullptr);
    // "Three" starts at 100, as if the hidden 50 pixels did not exist, and its caption is inset by
    // 7.
    EXPECT_EQ(TextOf("Three")->R.Left, 107);
    std::vector<TRect> Filled;
    for (const TDrawRecord& R : Rec.OfKind(TDrawKind::FillRect, &H))
        Filled.push_back(R.R);
    // Comparing the whole list also fixes the order, left to right, and demands that the fills
    // meet without gap or overlap, the last one covering the empty rest from 160 to 300.
    EXPECT_EQ(Filled, (std::vector<TRect>{
                          {0, 0, 100, H.height()}, {100, 0, 160, H.height()}, {160, 0, 300, H.height()}}));
}

TEST_F(HeaderPaintTest, WithoutSectionsOneRaisedArea)
{
    QImage Img = Paint();
    ASSERT_EQ(Rec.OfKind(TDrawKind::Edge, &H).size(), 1u);
    // Copied rather than referenced, since OfKind may return a temporary list.
    const TDrawRecord E = Rec.OfKind(TDrawKind::Edge, &H)[0];
    EXPECT_EQ(E.R, (TRect{0, 0, 300, H.height()}));
    EXPECT_EQ(E.Edge, BDR_RAISEDINNER);
    EXPECT_EQ(E.Flags, BF_RECT);
    EXPECT_EQ(Img.pixel(0, 0), Sys(clBtnHighlight));
    EXPECT_EQ(Img.pixel(150, 0), Sys(clBtnHighlight));
    EXPECT_EQ(Img.pixel(299, H.height() - 1), Sys(clBtnShadow));
    EXPECT_EQ(Img.pixel(150, H.height() - 1), Sys(clBtnShadow));
    EXPECT_EQ(Img.pixel(150, 8), Sys(clBtnFace));
}

TEST_F(HeaderPaintTest, HotCaptionIsBlueAndUnderlined)
{
    Add(100, "Hot");
    Add(100, "Cold");
    // SetUp parked the mouse at the far right, beyond both sections, so this is a real move onto
    // the first one.
    QTest::mouseMove(&H, QPoint(50, 8));
    ASSERT_EQ(H.HotSection(), H.Sections().Item(0));
    Paint();
    ASSERT_NE(TextOf("Hot"), nullptr);
    EXPECT_EQ(TextOf("Hot")->Color, clBlue);
    EXPECT_TRUE(TextOf("Hot")->Style & fsUnderline);
    EXPECT_EQ(TextOf("Cold")->Color, clWindowText);
    EXPECT_FALSE(TextOf("Cold")->Style & fsUnderline);
    // Blue and underline apply to the drawing alone: the header's own font must come out of the
    // paint unchanged.
    EXPECT_EQ(H.Font().Style(), 0u);
}

TEST_F(HeaderPaintTest, PressedLook)
{
    Add(100, "Pressed");
    Add(100, "Raised");
    QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(50, 8));
    QImage Img = Paint();
    // Compared with the raised look, {7, 2, 90, 16}, the pressed caption area moves one pixel
    // right and gains one at the top and one at the bottom.
    EXPECT_EQ(TextOf("Pressed")->R, (TRect{8, 1, 91, 17}));
    EXPECT_EQ(TextOf("Raised")->R, (TRect{107, 2, 190, 16}));
    std::vector<std::pair<unsigned, unsigned>> Edges;
    // Both sections draw edges, and a left of 0 picks out those of the pressed one. The order
    // matters too: the inner top left edge comes before the outer bottom right one.
    for (const TDrawRecord& R : Rec.OfKind(TDrawKind::Edge, &H))
        if (R.R.Left == 0)
            Edges.emplace_back(R.Edge, R.Flags);
    EXPECT_EQ(Edges, (std::vector<std::pair<unsigned, unsigned>>{{BDR_SUNKENINNER, BF_TOPLEFT},
                                                                 {BDR_SUNKENOUTER, BF_BOTTOMRIGHT}}));
    const int Bottom = H.height() - 1;
    EXPECT_EQ(Img.pixel(50, Bottom), Sys(clBtnHighlight));
    EXPECT_EQ(Img.pixel(150, Bottom), Sys(cl3DDkShadow));
    EXPECT_EQ(Img.pixel(0, 8), Sys(cl3DDkShadow));
    EXPECT_EQ(Img.pixel(100, 8), Sys(clBtnHighlight)) << "the raised neighbour's inner left edge";
    QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(50, 8));
    Img = Paint();
    EXPECT_EQ(Img.pixel(50, Bottom), Sys(cl3DDkShadow));
}

TEST_F(HeaderPaintTest, ImagesBeforeAndAfterTheCaption)
{
    TOxImageList Images;
    FillImages(Images);
    H.SetImages(&Images);
    Add(120, "Before");
    TOxHeaderSection* After = Add(120, "After");
    TOxHeaderSection* Asked = Add(120, "Asked");
    TOxHeaderSection* Missing = Add(120, "Missing");
    After->PictureAlign = 2;
    Asked->ImageIndex = -1;
    // The list holds one image, so index 1 is past its end: no picture is drawn, and unlike -1 it
    // does not raise OnPictureNeeded.
    Missing->ImageIndex = 1;
    std::vector<std::string> Asks;
    H.OnPictureNeeded = [&Asks](TCustomOxHeader*, TOxHeaderSection* S, std::int32_t& Index) {
        Asks.push_back(S->Text);
        Index = 0;
    };
    // Four sections of 120 need 480 pixels, more than the fixture's 300.
    H.resize(500, H.height());
    EXPECT_EQ(H.height(), 20) << "16-pixel images need 20 pixels";
    QImage Img = Paint();
    // Comes to 2 + 8 - 8 = 2, with integer division turning 17 / 2 into 8. The image thus fills
    // rows 2 to 17 of the 20.
    const std::int32_t Top = 2 + (16 + 1) / 2 - 8;
    std::vector<TRect> Drawn;
    for (const TDrawRecord& R : Rec.OfKind(TDrawKind::Bitmap, &H))
        Drawn.push_back(R.R);
    QFontMetrics FM(H.Font().ToQFont());
    // A picture after the caption depends on the width of the text, so its position has to be
    // measured with the header's font: section start 120, inset 7, the text, then a gap of 3.
    const std::int32_t AfterX = 120 + 7 + FM.horizontalAdvance("After") + 3;
    EXPECT_EQ(Drawn,
              (std::vector<TRect>{
                  {7, Top, 23, Top + 16}, {AfterX, Top, AfterX + 16, Top + 16}, {247, Top, 263, Top + 16}}));
    EXPECT_EQ(Asks, std::vector<std::string>{"Asked"});
    // The picture in front pushes the caption from 7 to 7 + 16 = 23, while "Missing" keeps the
    // plain inset, 360 + 7 = 367.
    EXPECT_EQ(TextOf("Before")->R.Left, 23);
    EXPECT_EQ(TextOf("After")->R.Left, 127);
    EXPECT_EQ(TextOf("Missing")->R.Left, 367);
    EXPECT_EQ(Img.pixel(15, Top + 8), qRgb(255, 0, 0));
    EXPECT_EQ(Img.pixel(8, Top + 8), Sys(clBtnFace)) << "the image's transparent border";
    // Images is destroyed at the end of this body, before H, so the header must let go of it
    // first.
    H.SetImages(nullptr);
}

TEST_F(HeaderPaintTest, OwnerDrawnSection)
{
    TOxHeaderSection* S = Add(100, "Owner");
    S->Style = 1;
    std::vector<TRect> Areas;
    H.OnSectionDraw = [&](TCustomOxHeader* Sender, TOxHeaderSection* Section, const TRect& R, bool Pressed) {
        EXPECT_EQ(Sender, &H);
        EXPECT_EQ(Section, S);
        EXPECT_FALSE(Pressed);
        Areas.push_back(R);
    };
    Paint();
    // The handler receives the area a plain caption would have in a 100 pixel section, and the
    // header adds no text of its own.
    EXPECT_EQ(Areas, (std::vector<TRect>{TRect{7, 2, 90, 16}}));
    EXPECT_EQ(TextOf("Owner"), nullptr);
}

TEST_F(HeaderPaintTest, ResizeLineIsDrawnWhileResizingAndLeavesNoTrace)
{
    Add(100, "A");
    Add(100, "B");
    const QImage Before = Paint();
    // Two pixels left of the divider at 100 is close enough to grab it, so this starts a resize
    // instead of a press on the section.
    QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(98, 8));
    QImage During = Paint();
    // The line inverts what lies under it over the full height. The mask drops the alpha byte,
    // which would differ after the inversion.
    for (int Y = 0; Y < H.height(); ++Y)
        EXPECT_EQ(During.pixel(100, Y) & 0xFFFFFF, ~Before.pixel(100, Y) & 0xFFFFFF) << Y;
    QTest::mouseMove(&H, QPoint(130, 8));
    During = Paint();
    EXPECT_EQ(During.pixel(100, 8), Before.pixel(100, 8)) << "the old line is gone";
    // The grab offset of 2 is kept during the move, so the mouse at 130 puts the line, and later
    // the section's edge, at 132.
    EXPECT_EQ(During.pixel(132, 8) & 0xFFFFFF, ~Before.pixel(132, 8) & 0xFFFFFF);
    QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(130, 8));
    QApplication::processEvents();
    const QImage After = Paint();

    // A fresh header built with the final widths serves as the reference: equality of the whole
    // image shows that neither the line nor the old layout is left.
    TOxHeader Expected;
    Expected.resize(300, H.height());
    Expected.Sections().AddSection()->SetWidth(132);
    Expected.Sections().AddSection()->SetWidth(100);
    Expected.Sections().Item(0)->Text = "A";
    Expected.Sections().Item(1)->Text = "B";
    EXPECT_EQ(After, Expected.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(HeaderPaintTest, DragImageFollowsTheMouse)
{
    Add(100, "Dragged");
    Add(100, "Other");
    QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseMove(&H, QPoint(70, 8));
    ASSERT_NE(H.DragSection(), nullptr);
    const QImage Img = Paint();
    auto Images = Rec.OfKind(TDrawKind::Bitmap, &H);
    ASSERT_EQ(Images.size(), 1u);
    // The image keeps its offset to the mouse: a move from 50 to 70 shifts the section's 0..100 to
    // 20..120.
    EXPECT_EQ(Images[0].R, (TRect{20, 0, 120, H.height()}));
    // Button-face pixels of the image are ANDed with what lies under them, others copied.
    EXPECT_EQ(Img.pixel(119, H.height() - 1), Sys(cl3DDkShadow));
    QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(70, 8));
    Paint();
    EXPECT_TRUE(Rec.OfKind(TDrawKind::Bitmap, &H).empty());
}

TEST_F(HeaderPaintTest, MainWindowLook)
{
    static const char* const Captions[] = {"Site/Program name", "Location", "Username/ID",
                                           "Account",           "Password", "Additional info"};
    static const std::int32_t Widths[] = {150, 150, 80, 100, 100, 100};
    TOxImageList Images;
    FillImages(Images);
    H.SetImages(&Images);
    for (int I = 0; I < 6; ++I) {
        TOxHeaderSection* S = Add(Widths[I], Captions[I]);
        // Index 5 is outside the one-image list and is not -1, so the other sections show no
        // picture and ask for none.
        S->ImageIndex = I == 0 ? 0 : 5; // only the first has a picture
    }
    H.Sections().Item(1)->SetSortMark(1);
    H.resize(720, H.height());
    // The first two sections take 300 pixels, so 340 falls into the third, which spans 300 to 380.
    QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(340, 8));
    ASSERT_EQ(H.PressedSection(), H.Sections().Item(2));
    const QImage Img = Paint();
    EXPECT_EQ(Img.size(), QSize(720, 20));
    EXPECT_EQ(Texts().size(), 6u);
    EXPECT_EQ(Img.pixel(340, 19), Sys(clBtnHighlight)) << "pressed";
    EXPECT_EQ(Img.pixel(200, 19), Sys(cl3DDkShadow)) << "raised";
    // The picture is written only when the variable is set, and the result of the save does not
    // affect the test.
    if (const char* Dir = std::getenv("PARDOLIN_SCREENSHOT_DIR"))
        Img.save(QDir(QString::fromLocal8Bit(Dir)).filePath(QStringLiteral("header.png")));
    QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(340, 8));
    H.SetImages(nullptr);
}

namespace {

// What the window system shows of the header: its backing store after the pending repaints.
QImage OnScreen(QWidget& W)
{
    // Pending repaints have to be delivered first, or the grab would show an outdated state.
    QApplication::processEvents();
    return W.screen()
        ->grabWindow(W.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(0, 0, W.width(), W.height());
}

} // namespace

TEST_F(HeaderPaintTest, RepaintsOnTheScreenFollowTheState)
{
    Add(100, "A");
    Add(100, "B");
    const QImage Idle = OnScreen(H);
    // Paint renders the whole widget whether or not a repaint was requested, so it cannot notice a
    // missing one. OnScreen can, which is why the two are compared after each change of state.
    ASSERT_EQ(Idle, Paint()) << "the backing store shows what a paint draws";

    // Pressing repaints the whole section, its bottom row included.
    QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(50, 8));
    EXPECT_EQ(OnScreen(H), Paint());
    QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(50, 8));
    EXPECT_EQ(OnScreen(H), Idle);

    QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(98, 8));
    QTest::mouseMove(&H, QPoint(120, 8));
    // Going back from 120 to 110 moves the line from 122 to 112, so the column at 122 must be
    // restored as well as the new one inverted.
    QTest::mouseMove(&H, QPoint(110, 8));
    const QImage During = OnScreen(H);
    EXPECT_EQ(During, Paint());
    EXPECT_EQ(During.pixel(112, 8) & 0xFFFFFF, ~Idle.pixel(112, 8) & 0xFFFFFF);
    EXPECT_EQ(During.pixel(122, 8), Idle.pixel(122, 8));
    QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(110, 8));
    EXPECT_EQ(OnScreen(H), Paint()) << "no trace of the line after the release";
}

TEST_F(HeaderPaintTest, ReadThatFailsShowsTheSectionsItKept)
{
    Add(100, "A");
    Add(100, "B");
    // Taken before the read, this also flushes the repaints caused by adding the sections, so a
    // later change on screen comes from the read.
    const QImage Before = OnScreen(H);

    TOxHeader Stored;
    Stored.Sections().AddSection()->Text = "Read";
    Stored.Sections().AddSection()->Text = "Cut";
    TMemoryStream Full;
    Stored.Sections().WriteData(Full);
    // The second entry loses the last byte of its second text.
    TMemoryStream Cut;
    Cut.WriteBuffer(Full.Memory(), static_cast<std::int32_t>(Full.Size() - 1));
    // Writing leaves the position at the end, and the read has to start at the first byte.
    Cut.SetPosition(0);
    EXPECT_THROW(H.Sections().ReadData(Cut), EReadError);
    // The count was 2 before as well, so only the text proves that the old sections were replaced.
    // The failed read is not rolled back: the complete first entry stays and so does a second one.
    ASSERT_EQ(H.Sections().Count(), 2);
    ASSERT_EQ(H.Sections().GetSectionByPos(0)->Text, "Read");

    const QImage After = OnScreen(H);
    EXPECT_NE(After, Before);
    EXPECT_EQ(After, Paint()) << "the screen shows the sections the header now has";
}
