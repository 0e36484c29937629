/*
 * Drives a shown header control with mouse, enter and leave events and checks what the user's
 * gestures do to its sections. A press can become a click, a drag that reorders the sections or,
 * near a section's border, a resize, while hovering sets the hot section and the cursor. The
 * fixture builds four sections of known widths and turns callbacks into lines in Log, so that
 * tests can compare the header's state and the order of its events. Most events go straight to the
 * widget; where it matters who receives a release, they go through the window.
 */
#include "controls/OxHeader.h"

#include "controls/OxImgLst.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A shown header with sections 100, 14, 15 and 80 pixels wide: lefts 0, 100, 114, 129.
class HeaderTest : public ::testing::Test
{
protected:
    // The callbacks are attached last, so Log holds nothing from building and showing the header.
    // The names S0 to S3 come from the indexes and stay with the sections when they are moved.
    void SetUp() override
    {
        for (std::int32_t W : {100, 14, 15, 80}) {
            TOxHeaderSection* S = H.Sections().AddSection();
            S->SetWidth(W);
            S->Text = "S" + std::to_string(S->Index());
        }
        H.resize(400, H.height());
        H.show();
        // A fatal failure here keeps the test body from running against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&H));
        // Qt drops a move to where the mouse already is: start every test from the far corner.
        QTest::mouseMove(&H, QPoint(H.width() - 1, H.height() - 1));
        H.OnSectionClick = [this](TCustomOxHeader*, TOxHeaderSection* S) {
            Log.push_back("click " + S->Text);
        };
        H.OnSectionResizing = [this](TCustomOxHeader*, TOxHeaderSection* S, TOxHResizingStates State,
                                     std::int32_t W) {
            // State serves as the array index, so the names must follow the numeric order of
            // TOxHResizingStates. The line shows the proposed width and the section's present
            // width, which tells a delayed resize from an immediate one.
            static const char* const Names[] = {"begin", "move", "end"};
            Log.push_back(std::string(Names[State]) + " " + S->Text + " " + std::to_string(W) + " width " +
                          std::to_string(S->Width()));
        };
        H.OnSectionResize = [this](TCustomOxHeader*, TOxHeaderSection* S) {
            Log.push_back("resize " + S->Text);
        };
        H.OnSectionMove = [this](TCustomOxHeader*, TOxHeaderSection* S, std::int32_t From, std::int32_t To) {
            Log.push_back("move " + S->Text + " " + std::to_string(From) + " " + std::to_string(To));
        };
        H.OnMouseDown = [this](TCustomOxHeader*, TMouseButton, TShiftState Shift, std::int32_t X,
                               std::int32_t) {
            // The second press of a double click arrives through the same callback, marked by
            // ssDouble.
            Log.push_back(std::string((Shift & ssDouble) ? "dbl " : "down ") + std::to_string(X));
        };
        H.OnMouseUp = [this](TCustomOxHeader*, TMouseButton, TShiftState, std::int32_t X, std::int32_t) {
            Log.push_back("up " + std::to_string(X));
        };
    }
    // The screen cursor is shared by all tests in the program. One that ends over a resize zone
    // would otherwise hand the split cursor on to the next.
    void TearDown() override { Screen().SetCursor(crDefault); }

    // Looks up by display position, so the same number can mean another section after a move;
    // tests that follow one section keep its pointer.
    TOxHeaderSection* Pos(int P) { return H.Sections().GetSectionByPos(P); }
    // The default Y of 8 lies inside the header, which starts out 18 pixels high.
    void Press(int X, int Y = 8) { QTest::mousePress(&H, Qt::LeftButton, {}, QPoint(X, Y)); }
    void Release(int X, int Y = 8) { QTest::mouseRelease(&H, Qt::LeftButton, {}, QPoint(X, Y)); }
    void Move(int X, int Y = 8) { QTest::mouseMove(&H, QPoint(X, Y)); }
    // Leaves out the lines that begin with Prefix: rfind with the start 0 matches at the beginning
    // or not at all. "down" therefore does not remove "dbl" lines.
    std::vector<std::string> Without(const std::string& Prefix) const
    {
        std::vector<std::string> Out;
        for (const std::string& L : Log)
            if (L.rfind(Prefix, 0) != 0)
                Out.push_back(L);
        return Out;
    }

    TOxHeader H;
    std::vector<std::string> Log;
};

} // namespace

// Uses a header of its own, because the fixture's one already has sections. Without sections even
// x 0 meets none.
TEST_F(HeaderTest, Construction)
{
    TOxHeader Fresh;
    EXPECT_EQ(Fresh.height(), 11 + 7);
    EXPECT_TRUE(Fresh.Tracking());
    EXPECT_TRUE(Fresh.AllowDrag());
    EXPECT_FALSE(Fresh.ResizeOnDrag());
    EXPECT_EQ(Fresh.Color(), clBtnFace);
    EXPECT_EQ(Fresh.Sections().Count(), 0);
    EXPECT_EQ(Fresh.SectionsWidth(), 0);
    EXPECT_EQ(Fresh.SectionAtX(0), nullptr);
}

// The height grows with what has to fit: the font height -20 raises it from 18 to 26, -8 leaves it
// there, and a 24-pixel image list raises it to 28.
TEST_F(HeaderTest, HeightFollowsFontAndImages)
{
    TOxHeader Fresh;
    Fresh.Font().SetHeight(-20);
    EXPECT_EQ(Fresh.height(), 26);
    Fresh.Font().SetHeight(-8); // never shrinks
    EXPECT_EQ(Fresh.height(), 26);
    TOxImageList Images(24, 24);
    Fresh.SetImages(&Images);
    EXPECT_EQ(Fresh.height(), 28);
    Fresh.show();
    QApplication::processEvents();
    std::vector<int> Reported;
    // Attached after the pending events of showing are handled, so Reported holds what the next
    // resize brings: one call, with the corrected height 24 and not the 10 asked for.
    Fresh.OnResize = [&Reported](TCustomOxHeader* Sender) { Reported.push_back(Sender->height()); };
    Fresh.resize(300, 10); // below the rule, which counts the images' own height here
    QApplication::processEvents();
    EXPECT_EQ(Fresh.height(), 24);
    EXPECT_EQ(Reported, std::vector<int>{24});
    Fresh.SetImages(nullptr);
    {
        TOxImageList Gone;
        Fresh.SetImages(&Gone);
    }
    EXPECT_EQ(Fresh.Images(), nullptr) << "a list destroyed while assigned is let go";
}

// Hiding the 14-pixel section puts the others at 0 to 100, 100 to 115 and 115 to 195. A right edge
// belongs to the next section, so 100 is already position 2 and 195 is none, while a negative x
// counts as the first section.
TEST_F(HeaderTest, SectionsAtXAndRects)
{
    Pos(1)->Visible = false;
    const struct
    {
        int X;
        int Position; // -1: none
    } Cases[] = {{-3, 0}, {0, 0}, {99, 0}, {100, 2}, {114, 2}, {115, 3}, {194, 3}, {195, -1}, {1000, -1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.X);
        EXPECT_EQ(H.SectionAtX(C.X), C.Position < 0 ? nullptr : Pos(C.Position));
    }
    EXPECT_EQ(H.SectionsWidth(), 195);
    EXPECT_EQ(H.SectionRect(2), (TRect{100, 0, 115, H.height()}));
    EXPECT_EQ(H.SectionRect(9), TRect{});
    H.Sections().MoveSection(Pos(0), 3);
    // SectionRect goes by index, not position: section 0 now stands last, behind 0 + 15 + 80
    // pixels, and its rectangle moves along to 95.
    EXPECT_EQ(H.SectionRect(0), (TRect{95, 0, 195, H.height()}));

    try {
        // Unlike SectionRect, which gives an empty rectangle for an unknown section,
        // InvalidateFrom throws. With four sections 3 is the last value accepted and 4, the count,
        // is already out of bounds.
        H.InvalidateFrom(4);
        FAIL() << "no exception";
    } catch (const EOxError& E) {
        EXPECT_STREQ(E.what(), "Index out of bounds");
    }
    EXPECT_THROW(H.InvalidateFrom(-1), EOxError);
    EXPECT_NO_THROW(H.InvalidateFrom(3));
}

// A section's last five pixels resize it, and its first five resize the one before it. The least
// width with zones is 15: five on each side and five between them for pressing. The 14-pixel
// section can still be resized, through the left edge of its right neighbour.
TEST_F(HeaderTest, ResizeZones)
{
    const struct
    {
        int X;
        bool Zone;
        int Position; // the section the zone resizes, or SectionAtX's answer; -1: none
    } Cases[] = {
        {2, false, 0}, // first five pixels of the first section: nothing before it
        {94, false, 0},   {95, true, 0},   {99, true, 0},
        {100, false, 1},  {113, false, 1}, // 14 pixels wide: no zone at all
        {114, true, 1},   {118, true, 1},  // 15 pixels: its left edge resizes the previous section
        {119, false, 2},  {123, false, 2}, {124, true, 2},
        {205, true, 3},   {209, true, 3},  {213, true, 3}, // up to 4 pixels right of the last one
        {214, false, -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.X);
        // Starts from a pointer that is neither null nor a section and is not followed. The
        // comparison fails if InResizeArea leaves S unset, even where the expected answer is null.
        TOxHeaderSection* S = reinterpret_cast<TOxHeaderSection*>(1);
        EXPECT_EQ(H.InResizeArea(C.X, S), C.Zone);
        EXPECT_EQ(S, C.Position < 0 ? nullptr : Pos(C.Position));
    }
}

// In a later section of enough width these pixels would resize the one to the left. Here there is
// none, so the press is an ordinary one and ends in a click.
TEST_F(HeaderTest, PressingTheFirstSectionsLeftEdgePressesIt)
{
    Press(2);
    EXPECT_FALSE(H.Resizing());
    EXPECT_TRUE(H.Pressed());
    EXPECT_EQ(H.PressedSection(), Pos(0));
    Release(3);
    EXPECT_EQ(Without("down").size(), 2u);
    EXPECT_EQ(Without("up")[1], "click S0");
}

// A click needs the press and the release over the same section. It is raised at the release,
// ahead of the mouse-up event; pressing at 50 and releasing at 150, over S3, gives none.
TEST_F(HeaderTest, ClicksPerPressAndRelease)
{
    Press(50);
    Release(60);
    Press(50);
    Release(150); // over another section
    Press(300);
    Release(300); // outside every section
    EXPECT_EQ(Log, (std::vector<std::string>{"down 50", "click S0", "up 60", "down 50", "up 150", "down 300",
                                             "up 300"}));
    EXPECT_EQ(H.PressedSection(), nullptr);
    EXPECT_FALSE(H.Pressed());
}

// The first press and release give the click. The second press carries the double mark, and its
// release raises the mouse-up event alone.
TEST_F(HeaderTest, DoubleClickGivesOneClick)
{
    // What a widget receives for a double click: press, release, double click, release.
    Press(150);
    Release(150);
    QTest::mouseDClick(&H, Qt::LeftButton, {}, QPoint(150, 8));
    Release(150);
    EXPECT_EQ(Log, (std::vector<std::string>{"down 150", "click S3", "up 150", "dbl 150", "up 150"}));
}

// The back and forward buttons raise no events, press nothing and start no resize, even at 98,
// which lies in the zone from 95 to 99.
TEST_F(HeaderTest, SideButtonsAreNoLeftButton)
{
    for (Qt::MouseButton Side : {Qt::BackButton, Qt::ForwardButton}) {
        SCOPED_TRACE(Side);
        Log.clear();
        QTest::mouseClick(&H, Side, {}, QPoint(50, 8));
        QTest::mousePress(&H, Side, {}, QPoint(98, 8)); // a resize zone
        EXPECT_FALSE(H.Resizing());
        EXPECT_EQ(H.PressedSection(), nullptr);
        QTest::mouseRelease(&H, Side, {}, QPoint(98, 8));
        EXPECT_TRUE(Log.empty());

        // Clicked during a section drag, it neither ends the drag nor clicks.
        Press(50);
        Move(60);
        // Ten pixels of movement turn the press into a drag. At 60 the mouse is still over the
        // dragged section itself, so nothing is reordered and no move is logged.
        ASSERT_EQ(H.DragSection(), Pos(0));
        QTest::mouseClick(&H, Side, {}, QPoint(60, 8));
        EXPECT_EQ(H.DragSection(), Pos(0));
        Release(60);
        EXPECT_EQ(H.DragSection(), nullptr);
        EXPECT_EQ(Log, (std::vector<std::string>{"down 50", "up 60"}));
    }
}

// The distance counts in a straight line from the press, not along one axis: 3 right and 2 down
// give the root of 13, about 3.6, while 3 right and 4 down give exactly 5, which is enough.
TEST_F(HeaderTest, DragStartsAtFivePixels)
{
    Press(50, 5);
    Move(53, 7); // 3.6 pixels
    Move(54, 5); // 4 pixels
    EXPECT_EQ(H.DragSection(), nullptr);
    EXPECT_TRUE(H.Pressed());
    Move(53, 9); // 3 right, 4 down: 5 pixels
    EXPECT_EQ(H.DragSection(), Pos(0));
    EXPECT_FALSE(H.Pressed());
    // The rectangle follows the mouse sideways alone: 53 - 50 = 3, while the 4 pixels down leave
    // its top and bottom as they were.
    EXPECT_EQ(H.DragRect(), (TRect{3, 0, 103, H.height()}));
    Release(53, 9);
    EXPECT_EQ(H.DragSection(), nullptr);
    EXPECT_EQ(H.PressedSection(), nullptr);
    EXPECT_EQ(Without("down").size(), 1u) << "a drag raises no click";

    // With dragging off, a movement of 30 pixels stays a press and ends in a click, since 80 still
    // lies in the first section.
    H.SetAllowDrag(false);
    Press(50);
    Move(80);
    EXPECT_EQ(H.DragSection(), nullptr);
    Release(80);
    EXPECT_EQ(Log.back(), "up 80");
    EXPECT_EQ(Log[Log.size() - 2], "click S0");
}

// The picture shown while dragging is limited to the largest bitmap, but the drag rectangle keeps
// the section's full width, and reordering works as for a narrow section.
TEST_F(HeaderTest, SectionWiderThanABitmapDragsWithACutImage)
{
    // The limit is raised first, because SetWidth ignores a width above MaxWidth.
    Pos(0)->MaxWidth = 2 * MaxBitmapDimension;
    Pos(0)->SetWidth(MaxBitmapDimension + 100);
    H.resize(MaxBitmapDimension + 400, H.height());
    Press(50);
    Move(60);
    ASSERT_EQ(H.DragSection(), Pos(0));
    EXPECT_EQ(H.DragRect().Width(), MaxBitmapDimension + 100);
    // The sections end 100 + 14 + 15 + 80 = 209 pixels past MaxBitmapDimension, so 300 past it is
    // the empty area, and the section goes to the last position.
    Move(MaxBitmapDimension + 300);
    EXPECT_EQ(H.Sections().PositionOf(H.DragSection()), 3);
    Release(MaxBitmapDimension + 300);
    EXPECT_EQ(H.DragSection(), nullptr);
    EXPECT_EQ(Log.back(), "up " + std::to_string(MaxBitmapDimension + 300));
}

// The order changes while the mouse moves, not at the release: both move events are logged before
// the mouse-up.
TEST_F(HeaderTest, DragReordersAndDropsBeyondTheLastSection)
{
    // Kept as pointers, since Pos gives other sections once the order has changed.
    TOxHeaderSection* First = Pos(0);
    TOxHeaderSection* Third = Pos(2);
    Press(50);
    Move(60);
    Move(120); // over the 15-pixel section at position 2
    EXPECT_EQ(Pos(2), First);
    EXPECT_EQ(H.DropSection(), Third);
    Move(380); // the empty area right of the last section
    EXPECT_EQ(Pos(3), First);
    EXPECT_EQ(H.DropSection(), nullptr);
    Release(380);
    EXPECT_EQ(First->Index(), 0) << "moving keeps the logical index";
    EXPECT_EQ(Without("down"), (std::vector<std::string>{"move S0 0 2", "move S0 2 3", "up 380"}));
}

// The distance between mouse and edge at the press is kept: 97 against the edge at 100 gives 3, so
// the mouse at 120 puts the line at 123. Without it the edge would jump to the mouse at the first
// movement.
TEST_F(HeaderTest, ResizeWithALine)
{
    Press(97); // 3 pixels left of the first section's right edge
    EXPECT_TRUE(H.Resizing());
    EXPECT_EQ(H.ResizeSection(), Pos(0));
    EXPECT_TRUE(H.ResizeLineShown());
    EXPECT_EQ(H.ResizeLineX(), 100);
    EXPECT_EQ(Screen().Cursor(), crHSplit);
    Move(120);
    EXPECT_EQ(H.ResizeLineX(), 123);
    EXPECT_EQ(Pos(0)->Width(), 100) << "the width changes only at the release";
    // With the limit at 130, the mouse at 200 would mean a width of 203 and is passed over, while
    // 126 gives 129 and is taken.
    Pos(0)->MaxWidth = 130;
    Move(200); // beyond MaxWidth: skipped
    Move(-50); // left of the section: skipped
    Move(126);
    Release(126);
    EXPECT_FALSE(H.Resizing());
    EXPECT_FALSE(H.ResizeLineShown());
    EXPECT_EQ(H.ResizeSection(), nullptr);
    EXPECT_EQ(Pos(0)->Width(), 129);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    // The begin event comes ahead of the mouse-down. At the end event the width has already
    // changed; the resize event and the mouse-up follow.
    EXPECT_EQ(Log, (std::vector<std::string>{"begin S0 100 width 100", "down 97", "move S0 123 width 100",
                                             "move S0 129 width 100", "end S0 129 width 129", "resize S0",
                                             "up 126"}));
}

// The press at 116 is 2 pixels right of the edge at 114, so the mouse at 130 puts the edge at 128
// and the width at 128 - 100 = 28. The section takes it during the movement, and its right
// neighbour shifts along.
TEST_F(HeaderTest, ResizeOnDragFollowsTheMouse)
{
    H.SetResizeOnDrag(true);
    Press(116); // the 15-pixel section's left edge resizes the 14-pixel one
    EXPECT_EQ(H.ResizeSection(), Pos(1));
    EXPECT_FALSE(H.ResizeLineShown());
    Move(130);
    EXPECT_EQ(Pos(1)->Width(), 28);
    EXPECT_EQ(Pos(2)->Left(), 128);
    Release(130);
    EXPECT_EQ(Without("down"), (std::vector<std::string>{"begin S1 14 width 14", "move S1 28 width 28",
                                                         "end S1 28 width 28", "resize S1", "up 130"}));
}

// Tracking follows the mouse while no resize is running. The cursor turns into the split one over
// a zone and back outside it; at 300, beyond the last section's end at 209, nothing is hot.
TEST_F(HeaderTest, HotTrackingAndCursor)
{
    Move(50);
    EXPECT_EQ(H.HotSection(), Pos(0));
    EXPECT_EQ(Screen().Cursor(), crDefault);
    Move(98);
    EXPECT_EQ(Screen().Cursor(), crHSplit);
    Move(150);
    EXPECT_EQ(H.HotSection(), Pos(3));
    EXPECT_EQ(Screen().Cursor(), crDefault);
    Move(300);
    EXPECT_EQ(H.HotSection(), nullptr);

    Move(98);
    Press(98); // a resize clears the hot section and tracks nothing
    EXPECT_EQ(H.HotSection(), nullptr);
    Move(150);
    EXPECT_EQ(H.HotSection(), nullptr);
    Release(150);

    H.SetTracking(false);
    Move(50);
    EXPECT_EQ(H.HotSection(), nullptr);
}

// PressedSection remembers which section took the press, and Pressed tells whether it looks
// pressed at the moment. Leaving resets the second alone, so coming back restores the look and the
// release still clicks.
TEST_F(HeaderTest, LeaveDropsThePressedLookAndEnterRestoresIt)
{
    Move(50);
    Press(50);
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(&H, &Leave);
    EXPECT_FALSE(H.Pressed());
    EXPECT_EQ(H.PressedSection(), Pos(0));
    EXPECT_EQ(H.HotSection(), nullptr);
    QEnterEvent Enter(QPointF(50, 8), QPointF(50, 8), QPointF(50, 8));
    QApplication::sendEvent(&H, &Enter);
    EXPECT_TRUE(H.Pressed());
    Release(50);
    EXPECT_EQ(Without("down")[0], "click S0");
}

TEST_F(HeaderTest, LeavingWithTheButtonHeldDropsThePressedLook)
{
    // Through the window, as the platform delivers them: the header keeps the mouse while the
    // button is held, and the platform sends it no leave or enter until the release.
    QWindow* Window = H.windowHandle();
    // Otherwise the movement to below the header, well over five pixels, would turn the press into
    // a drag.
    H.SetAllowDrag(false);
    QTest::mouseMove(Window, QPoint(50, 8));
    QTest::mousePress(Window, Qt::LeftButton, {}, QPoint(50, 8));
    ASSERT_TRUE(H.Pressed());
    QTest::mouseMove(Window, QPoint(50, H.height() + 10));
    EXPECT_FALSE(H.Pressed());
    EXPECT_EQ(H.PressedSection(), Pos(0));
    QTest::mouseMove(Window, QPoint(55, 8));
    EXPECT_TRUE(H.Pressed());
    QTest::mouseRelease(Window, Qt::LeftButton, {}, QPoint(55, 8));
    EXPECT_EQ(Without("down"), (std::vector<std::string>{"click S0", "up 55"}));
}

// The first section becomes hot, then pressed, then dragged. Its deletion must leave none of the
// three pointers to it, or the next movement would use a section that no longer exists.
TEST_F(HeaderTest, DeletingSectionsInUseLeavesNoStalePointers)
{
    Move(50);
    Press(50);
    Move(60);
    ASSERT_EQ(H.DragSection(), Pos(0));
    H.Sections().DeleteSection(Pos(0));
    EXPECT_EQ(H.DragSection(), nullptr);
    EXPECT_EQ(H.PressedSection(), nullptr);
    EXPECT_EQ(H.HotSection(), nullptr);
    // The button is still held here, but there is nothing left to drag, so the rest of the gesture
    // changes no section.
    Move(70);
    Release(70);
    EXPECT_EQ(H.Sections().Count(), 3);

    // 105 lies in the last five pixels, 104 to 108. Clearing has to end the running resize and
    // restore the cursor without waiting for the release.
    Press(105); // right edge of the last section, now 29..109
    ASSERT_TRUE(H.Resizing());
    H.Sections().Clear();
    EXPECT_FALSE(H.Resizing());
    EXPECT_EQ(Screen().Cursor(), crDefault);
    Release(20);
}

TEST_F(HeaderTest, AModalWindowEndsTheGestureOfTheHeldButton)
{
    // A key can open a modal window while the left button holds a drag, a resize or a press. That
    // window takes the mouse: the button's release never comes here, so the gesture ends when the
    // window opens, as that release would end it, with no click.
    QDialog Dialog;
    Dialog.setWindowModality(Qt::ApplicationModal);
    // Opens the dialog while the button is held, lets Qt deliver the pending events and then sends
    // the release to the blocked window. The final comparison holds no "up" line, which shows that
    // the header did not receive it.
    auto ReleaseUnderADialog = [&](int X) {
        Dialog.show();
        QApplication::processEvents();
        // Through the window, where the platform keeps the blocked window from input.
        QTest::mouseRelease(H.windowHandle(), Qt::LeftButton, {}, QPoint(X, 8));
        Dialog.hide();
        QApplication::processEvents();
    };

    TOxHeaderSection* First = Pos(0);
    Press(50);
    Move(60);
    ASSERT_EQ(H.DragSection(), First);
    ReleaseUnderADialog(60);
    EXPECT_EQ(H.DragSection(), nullptr);
    // If the drag were still on, the movement to 380 would carry the section to the last position.
    Move(150);
    Move(380);
    EXPECT_EQ(Pos(0), First) << "hovering without a button moves no section";

    Press(97);
    Move(120);
    ASSERT_TRUE(H.Resizing());
    ReleaseUnderADialog(120);
    EXPECT_FALSE(H.Resizing());
    EXPECT_FALSE(H.ResizeLineShown());
    EXPECT_EQ(Screen().Cursor(), crDefault);
    // The resize is completed, not given up: the mouse at 120 plus the 3 pixels kept from the
    // press gives 123.
    EXPECT_EQ(First->Width(), 123);
    Move(200);
    EXPECT_EQ(First->Width(), 123);
    EXPECT_EQ(H.ResizeLineX(), 123) << "the line follows no mouse any more";

    // With the first section now 123 wide, the last one runs from 152 to 232, and 190 is clear of
    // its resize zones.
    Press(190);
    ASSERT_EQ(H.PressedSection(), Pos(3));
    ReleaseUnderADialog(190);
    EXPECT_EQ(H.PressedSection(), nullptr);
    EXPECT_FALSE(H.Pressed());
    // 220 is 30 pixels from the press, far beyond the five that would start a drag if the press
    // still counted.
    Move(192);
    Move(220);
    EXPECT_EQ(H.DragSection(), nullptr) << "moving without a button starts no drag";
    EXPECT_EQ(Without("down"), (std::vector<std::string>{"begin S0 100 width 100", "move S0 123 width 100",
                                                         "end S0 123 width 123", "resize S0"}));
}

TEST_F(HeaderTest, AReleaseThatWentElsewhereEndsTheGestureAtTheNextMovement)
{
    // A pop-up menu opened by a key while the left button holds a drag or a resize takes the
    // mouse, and the button's release goes to it. The next movement over the header, without the
    // button, ends the gesture as that release would have.
    QWindow* Window = H.windowHandle();
    QMenu Menu;
    Menu.addAction("Item");
    // While a popup is open, Qt gives it the application's mouse events, so the release sent to
    // the header's window ends up with the menu. Unlike with the dialog, the gesture is checked
    // after a further movement, which arrives without a pressed button.
    auto ReleaseOverAMenu = [&](int X) {
        Menu.popup(H.mapToGlobal(QPoint(100, 40)));
        QApplication::processEvents();
        QTest::mouseRelease(Window, Qt::LeftButton, {}, QPoint(X, 8));
        Menu.hide();
        QApplication::processEvents();
    };

    TOxHeaderSection* First = Pos(0);
    QTest::mouseMove(Window, QPoint(50, 8));
    QTest::mousePress(Window, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseMove(Window, QPoint(60, 8));
    ASSERT_EQ(H.DragSection(), First);
    ReleaseOverAMenu(60);
    // The first movement without the button ends the drag; if it did not, the second would move
    // the section to the end.
    QTest::mouseMove(Window, QPoint(150, 8));
    QTest::mouseMove(Window, QPoint(380, 8));
    EXPECT_EQ(H.DragSection(), nullptr);
    EXPECT_EQ(Pos(0), First) << "hovering without a button moves no section";

    QTest::mouseMove(Window, QPoint(97, 8));
    QTest::mousePress(Window, Qt::LeftButton, {}, QPoint(97, 8));
    QTest::mouseMove(Window, QPoint(120, 8));
    ASSERT_TRUE(H.Resizing());
    ReleaseOverAMenu(120);
    // This movement ends the resize without being part of it: the width stays at 123, the last one
    // tracked with the button held, and does not become 203.
    QTest::mouseMove(Window, QPoint(200, 8));
    EXPECT_FALSE(H.Resizing());
    EXPECT_FALSE(H.ResizeLineShown());
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(First->Width(), 123);
    // Neither a click nor a mouse-up is logged: a gesture ended this way raises the closing resize
    // events alone.
    EXPECT_EQ(Without("down"), (std::vector<std::string>{"begin S0 100 width 100", "move S0 123 width 100",
                                                         "end S0 123 width 123", "resize S0"}));
}
