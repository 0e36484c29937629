// Rows, scrolling, scroll bars and hit tests, and the embedded header, on a shown widget
// with real resize and mouse events.

#include "OxTreeTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {

// Adds N root items inside one update bracket, so the tree refreshes once at the end rather than
// per item. The text carries the index, so "Item k" is row k and the tests can tell from a row's
// text which index it has.
void AddItems(TOxTree& Tree, int N)
{
    Tree.SetIsUpdating(true);
    for (int i = 0; i < N; ++i)
        Tree.Items()->AddItem(nullptr)->SetText("Item " + std::to_string(i));
    Tree.SetIsUpdating(false);
}

// Appends one section per width, in the given order. It leaves the columns hidden; a test calls
// SetShowColumns(true) afterwards, since showing columns without sections has no effect.
void AddSections(TOxTree& Tree, std::initializer_list<int> Widths)
{
    for (int w : Widths)
        Tree.HeaderSections().AddSection()->SetWidth(w);
}

} // namespace

// The largest top index leaves the full rows filled and the partial row empty: 100 items - 10 page
// rows + 1 = 91, so the last page shows items 91 to 99.
TEST_F(TreeTest, TopIndexClampsToTheLastPage)
{
    Tree->resize(300, 180); // nine full rows and a partial one
    AddItems(*Tree, 100);
    ASSERT_EQ(10, Tree->PageRows());
    struct Case
    {
        // 91 and 92 sit on either side of the limit, while 1000 and -5 are far outside the range.
        // Each value is set on top of the previous result.
        int Value, Expected;
    } cases[] = {{1000, 91}, {-5, 0}, {50, 50}, {91, 91}, {92, 91}};
    for (const Case& k : cases) {
        Tree->SetTopIndex(k.Value);
        EXPECT_EQ(k.Expected, Tree->TopIndex()) << k.Value;
        EXPECT_EQ(k.Expected, Tree->verticalScrollBar()->value());
        EXPECT_EQ("Item " + std::to_string(k.Expected), RowTexts().front());
        // BottomIndex is exclusive, one past the last row shown. At top 91 there are nine visible
        // rows, so it is 100, the item count.
        EXPECT_EQ(k.Expected + Tree->VisibleRows().Count(), Tree->BottomIndex());
    }
    EXPECT_TRUE(Tree->VScrollShown());
    EXPECT_TRUE(Tree->verticalScrollBar()->isVisible());
    EXPECT_EQ(91, Tree->verticalScrollBar()->maximum());
    // A page step is one row less than PageRows: 10 - 1 = 9.
    EXPECT_EQ(9, Tree->verticalScrollBar()->pageStep());
}

TEST_F(TreeTest, AFewItemsNeedNoScrolling)
{
    AddItems(*Tree, 5);
    // All five items fit, so the request for 3 is clamped back to 0.
    Tree->SetTopIndex(3);
    EXPECT_EQ(0, Tree->TopIndex());
    EXPECT_FALSE(Tree->VScrollShown());
    EXPECT_FALSE(Tree->verticalScrollBar()->isVisible());
    EXPECT_EQ(300, Tree->ClientWidth());
    // Rows repeat every 19 pixels, 18 of row and 1 of gap. Five rows take y 0 to 94, so y 97 is
    // past them.
    EXPECT_EQ(nullptr, Tree->GetItemAtY(5 * 19 + 2)) << "below the last row";
    // y 94 is the gap pixel under row 4, whose rectangle ends at 94 exclusive. The hit test still
    // gives that pixel to the row above it.
    EXPECT_EQ("Item 4", Tree->GetItemAtY(5 * 19 - 1)->Text());
    EXPECT_TRUE(Tree->GetRowRect(5).IsEmpty());
    EXPECT_EQ(TRect(0, 0, 0, 0), Tree->GetRowRect(-1));
    // Row 2 starts at 2 * 19 = 38 and is 18 high, so its exclusive bottom is 56.
    EXPECT_EQ(TRect(0, 38, 300, 56), Tree->GetRowRect(2));
}

TEST_F(TreeTest, ScrollBarsAppearAndDisappearWithRealResizes)
{
    int resizes = 0;
    Tree->OnResize = [&](TCustomOxTree*) { ++resizes; };
    AddItems(*Tree, 12);
    EXPECT_TRUE(Tree->VScrollShown());
    // The vertical bar takes its width out of the client area, so the expected width uses the
    // style's size hint instead of a fixed number.
    EXPECT_EQ(300 - Tree->verticalScrollBar()->sizeHint().width(), Tree->ClientWidth());
    EXPECT_EQ(0, resizes) << "the bar's own appearance resized the client area without a refresh";

    Tree->resize(300, 400);
    QApplication::processEvents();
    // A lower bound keeps the test independent of how many resize events the new size and the
    // disappearing bar cause together.
    EXPECT_GE(resizes, 1);
    EXPECT_FALSE(Tree->VScrollShown());
    EXPECT_FALSE(Tree->verticalScrollBar()->isVisible());
    EXPECT_EQ(300, Tree->ClientWidth());
    // 400 pixels have room for 21 full rows, so all 12 items are visible.
    EXPECT_EQ(12, Tree->VisibleRows().Count());

    resizes = 0;
    Tree->SetTopIndex(0);
    Tree->resize(300, 100);
    QApplication::processEvents();
    EXPECT_TRUE(Tree->VScrollShown());
    EXPECT_EQ(6, Tree->VisibleRows().Count()) << "100 pixels hold five full rows and a partial one";

    // Columns wider than the client area bring the horizontal bar.
    AddSections(*Tree, {200, 250});
    Tree->SetShowColumns(true);
    EXPECT_TRUE(Tree->HScrollShown());
    EXPECT_TRUE(Tree->horizontalScrollBar()->isVisible());
    EXPECT_EQ(450, Tree->ContentWidth);
    // The horizontal range has one pixel more than the hidden part of the content, the same +1
    // that appears in the position limits of the other tests.
    EXPECT_EQ(450 - Tree->ClientWidth() + 1, Tree->horizontalScrollBar()->maximum());
    // At 600 the 450 pixels of columns fit even beside the vertical bar, which the low height
    // still requires.
    Tree->resize(600, 100);
    QApplication::processEvents();
    EXPECT_FALSE(Tree->HScrollShown());
    EXPECT_FALSE(Tree->horizontalScrollBar()->isVisible());
}

TEST_F(TreeTest, LeftPositionClampsToTheContent)
{
    // The content width is set directly, without items or sections, so the limit depends on this
    // number alone: 500 - 300 + 1 = 201.
    Tree->ContentWidth = 500;
    ASSERT_EQ(300, Tree->ClientWidth());
    Tree->SetLeftPosition(1000);
    EXPECT_EQ(201, Tree->LeftPosition());
    Tree->SetLeftPosition(-3);
    EXPECT_EQ(0, Tree->LeftPosition());
    Tree->SetLeftPosition(120);
    EXPECT_EQ(120, Tree->LeftPosition());
    // The next scroll-bar update finds the content narrower than the client area.
    Tree->ContentWidth = 200;
    Tree->SetIsUpdating(true);
    // Marks a refresh as due, so that ending the update runs it. The content is now 200 wide in a
    // client area of 300, and the old position of 120 has to drop to 0.
    Tree->UpdatePending = true;
    Tree->SetIsUpdating(false);
    EXPECT_EQ(0, Tree->LeftPosition());
    EXPECT_FALSE(Tree->HScrollShown());
}

TEST_F(TreeTest, HeaderFollowsTheHorizontalPosition)
{
    AddItems(*Tree, 3);
    AddSections(*Tree, {250, 250});
    Tree->SetShowColumns(true);
    ASSERT_TRUE(Tree->HScrollShown());
    const std::int32_t cw = Tree->ClientWidth();
    ASSERT_EQ(300, cw);
    Tree->SetLeftPosition(50);
    // The header is a child widget that scrolls by being moved: its x is the negated left
    // position.
    EXPECT_EQ(-50, Tree->Header()->x());
    // The width grows by the scrolled distance plus one pixel, 300 + 50 + 1. Without that the
    // shifted header would end short of the client area's right edge.
    EXPECT_EQ(cw + 51, Tree->Header()->width());
    EXPECT_EQ(0, Tree->Header()->y());
    EXPECT_EQ(50, Tree->horizontalScrollBar()->value());
    Tree->SetLeftPosition(1000);
    EXPECT_EQ(500 - cw + 1, Tree->LeftPosition());

    // Rows start below the header.
    const std::int32_t hh = Tree->HeaderHeight();
    EXPECT_GT(hh, 0);
    EXPECT_EQ(TRect(0, hh, cw, hh + 18), Tree->GetRowRect(0));
    // hh + 19 is the first pixel of the second row.
    EXPECT_EQ("Item 1", Tree->GetItemAtY(hh + 19)->Text());
    // A point over the header is on no row, also less than a row's height above the first
    // (a right-button release there chooses nothing for the pop-up menu).
    for (const std::int32_t y : {0, hh - 18, hh - 1}) {
        EXPECT_EQ(nullptr, Tree->GetItemAtY(y)) << y;
        std::int32_t section = -1;
        TItemPart part = ipOther;
        EXPECT_EQ(nullptr, Tree->GetItemAt(20, y, section, part)) << y;
    }
    // PageRows rounds up, so a partial row counts, and the header's height has to come off before
    // the division.
    const std::int32_t below = Tree->ClientHeight() - hh;
    EXPECT_EQ(below / 19 + (below % 19 > 0 ? 1 : 0), Tree->PageRows()) << "the page counts the rows below the header";
}

// Drags a column edge while the header is scrolled. Mouse points are in header coordinates, while
// the sizing line is in the tree's client coordinates, so the two differ by the left position of
// 60.
TEST_F(TreeTest, NarrowingTheColumnsByMouseBringsTheHeaderBack)
{
    AddItems(*Tree, 3);
    AddSections(*Tree, {150, 250});
    Tree->SetShowColumns(true);
    Tree->SetLeftPosition(60);
    ASSERT_EQ(-60, Tree->Header()->x());
    std::vector<std::string> events;
    Tree->OnHeaderColumnResize = [&](TCustomOxTree*, std::int32_t index) {
        events.push_back("resize " + std::to_string(index));
    };
    TOxHeader* header = Tree->Header();
    // Drag the right edge of the second section (header x 400) to x 250: width 100.
    const int y = header->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(398, y));
    EXPECT_TRUE(Tree->SizingLineShown());
    // The line starts on the edge itself, not under the pointer: header x 400 is client x 340.
    EXPECT_EQ(150 + 250 - 60, Tree->SizingLineX());
    QTest::mouseMove(header, QPoint(250, y));
    EXPECT_TRUE(Tree->SizingLineShown());
    // The 2 pixel distance between press and edge is kept through the drag. The pointer at 250
    // puts the edge at 252, which is client x 192.
    EXPECT_EQ(150 + 102 - 60, Tree->SizingLineX()) << "the press was 2 pixels left of the edge";
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(250, y));
    EXPECT_FALSE(Tree->SizingLineShown()) << "no trace of the line after the gesture";
    EXPECT_EQ((std::vector<std::string>{"resize 1"}), events);
    EXPECT_EQ(252, Tree->HeaderSections().Item(1)->Right());
    // The columns now end at 252 and fit into the client area, so the position of 60 has nothing
    // left to scroll and returns to 0, with the header following.
    EXPECT_EQ(0, Tree->Header()->x());
    EXPECT_EQ(0, Tree->LeftPosition());
    EXPECT_FALSE(Tree->HScrollShown());
    EXPECT_FALSE(Tree->horizontalScrollBar()->isVisible());
}

// A column widened by mouse until the columns no longer fit: the horizontal scroll bar takes
// the room of a row, and the rows, the keyboard and the page follow the smaller page.
TEST_F(TreeTest, ScrollBarTakingTheRoomOfARowTakesTheRowOffThePage)
{
    // A fatal assertion inside a helper leaves just the helper. The macro makes the test stop as
    // well, instead of sending keys to a tree that was not made ready.
    ASSERT_NO_FATAL_FAILURE(Activate());
    AddItems(*Tree, 30);
    AddSections(*Tree, {150, 100});
    Tree->SetShowColumns(true);
    const std::int32_t hh = Tree->HeaderHeight();
    // The height below the header is 8 * 19 + 5 = 157, so losing a few pixels to the horizontal
    // bar is enough to drop the ninth row.
    Tree->resize(300, hh + 8 * 19 + 5); // eight rows and five pixels of a ninth
    QApplication::processEvents();
    ASSERT_FALSE(Tree->HScrollShown());
    ASSERT_EQ(9, Tree->VisibleRows().Count());
    TOxHeader* header = Tree->Header();
    const int y = header->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(248, y));
    // The press at 248 is 2 pixels left of the edge at 250, so the edge lands at 350, wider than
    // the client area.
    QTest::mouseMove(header, QPoint(348, y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(348, y));
    ASSERT_TRUE(Tree->HScrollShown());
    ASSERT_EQ(8, Tree->PageRows()) << "the scroll bar is higher than the part row";
    // The list of visible rows must shrink along with PageRows. If it kept nine, keyboard movement
    // would take the row behind the scroll bar for one on screen.
    EXPECT_EQ(Tree->PageRows(), Tree->VisibleRows().Count());
    EXPECT_EQ(Tree->TopIndex() + Tree->PageRows(), Tree->BottomIndex());

    // Down from the top row to the first row below the page scrolls it into view.
    Tree->SetItemFocused(Tree->Items()->GetVisItem(0));
    // The page holds rows 0 to 7, so the eighth key press is the first to leave it. The ninth
    // checks that scrolling goes on from there.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(Tree.get(), Qt::Key_Down);
        // The index is looked up again after each key, since scrolling changes which item stands
        // at which visible row.
        const std::int32_t row = Tree->VisibleRows().IndexOf(Tree->ItemFocused());
        ASSERT_GE(row, 0) << i;
        EXPECT_LT(Tree->GetRowRect(row).Top, Tree->ClientHeight()) << "the focused row is on screen after " << i + 1;
    }
}

TEST_F(TreeTest, NarrowerContentBringsAPositionPastItsEndBack)
{
    ASSERT_NO_FATAL_FAILURE(Activate());
    // Scrolled to the right end of the columns, the last one is narrowed by its edge.
    AddItems(*Tree, 3);
    AddSections(*Tree, {300, 300});
    Tree->SetShowColumns(true);
    // Scrolls through the bar's own action, the path a user's input takes, rather than through
    // SetLeftPosition.
    Tree->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(600 - 300 + 1, Tree->LeftPosition());
    TOxHeader* header = Tree->Header();
    const int y = header->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(598, y));
    // The edge at 600 follows the pointer with its 2 pixel offset to 502. The limit falls from 301
    // to 203, so the old position is past the end and has to be pulled back, but not to 0.
    QTest::mouseMove(header, QPoint(500, y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(500, y));
    ASSERT_EQ(502, header->SectionsWidth());
    EXPECT_EQ(502 - 300 + 1, Tree->LeftPosition());
    EXPECT_EQ(Tree->LeftPosition(), Tree->horizontalScrollBar()->value());
    EXPECT_EQ(-Tree->LeftPosition(), header->x());

    // Without columns, scrolled to the right end of the widest text, whose parent collapses.
    Tree->SetShowColumns(false);
    Tree->Items()->Clear();
    TOxTreeItem* parent = Add(nullptr, "Parent");
    // This row stays visible after the collapse and is itself wider than the client area. The
    // content therefore still needs scrolling, and the position must stop at the new limit instead
    // of at 0.
    Add(nullptr, std::string(60, 'M'));
    Add(parent, std::string(150, 'W'));
    parent->SetExpanded(true);
    Tree->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(Tree->ContentWidth - 300 + 1, Tree->LeftPosition());
    Tree->SetItemFocused(parent);
    // Left on an expanded focused item collapses it, which takes the widest text out of the
    // content.
    QTest::keyClick(Tree.get(), Qt::Key_Left);
    ASSERT_FALSE(parent->Expanded());
    ASSERT_GT(Tree->ContentWidth, 300);
    EXPECT_EQ(Tree->ContentWidth - 300 + 1, Tree->LeftPosition());
    EXPECT_EQ(Tree->LeftPosition(), Tree->horizontalScrollBar()->value());
}

TEST_F(TreeTest, GrowingTheWindowPastTheColumnsBringsTheHeaderBack)
{
    // Scrolled to the right, the window grows until the columns fit: the rows start at the
    // content's left edge again, and so must the header above them.
    AddItems(*Tree, 3);
    AddSections(*Tree, {200, 200});
    Tree->SetShowColumns(true);
    Tree->SetLeftPosition(60);
    ASSERT_EQ(-60, Tree->Header()->x());
    Tree->resize(500, 190);
    QApplication::processEvents();
    ASSERT_FALSE(Tree->HScrollShown());
    ASSERT_EQ(0, Tree->LeftPosition());
    EXPECT_EQ(0, Tree->Header()->x());
    // With position 0 the header is the client width plus the usual one pixel.
    EXPECT_EQ(Tree->ClientWidth() + 1, Tree->Header()->width());
}

TEST_F(TreeTest, DeletingAColumnRefreshesTheRowsAndTheScrollRange)
{
    // Three columns need scrolling; without the middle one the other two fit. The rows showed
    // the deleted column's texts and the later columns at their old places.
    AddItems(*Tree, 3);
    AddSections(*Tree, {150, 150, 150});
    Tree->SetShowColumns(true);
    ASSERT_TRUE(Tree->HScrollShown());
    Tree->SetLeftPosition(40);
    // Drops the rectangles recorded during the setup, so that what is checked below comes from the
    // deletion.
    Tree->Invalidated.clear();
    Tree->HeaderSections().DeleteSection(Tree->HeaderSections().Item(1));
    EXPECT_TRUE(Tree->ShowColumns());
    // 150 + 150 is exactly the client width. Content equal to the client area counts as fitting,
    // so the bar goes and the position of 40 returns to 0.
    EXPECT_EQ(300, Tree->ContentWidth);
    EXPECT_FALSE(Tree->HScrollShown());
    EXPECT_EQ(0, Tree->LeftPosition());
    EXPECT_EQ(0, Tree->Header()->x());
    const std::int32_t hh = Tree->HeaderHeight();
    ASSERT_FALSE(Tree->Invalidated.empty());
    EXPECT_EQ(TRect(0, hh, Tree->ClientWidth(), Tree->ClientHeight()), Tree->Invalidated.back())
        << "every row below the header is repainted";
}

TEST_F(TreeTest, ShowColumnsNeedsSections)
{
    // With no sections the request is dropped, not remembered: the columns have to be asked for
    // again once sections exist.
    Tree->SetShowColumns(true);
    EXPECT_FALSE(Tree->ShowColumns());
    EXPECT_FALSE(Tree->Header()->isVisible());
    AddSections(*Tree, {80, 80, 80, 80, 80, 80});
    Tree->SetShowColumns(true);
    EXPECT_TRUE(Tree->ShowColumns());
    EXPECT_TRUE(Tree->Header()->isVisible());
    Tree->SetMainTreeColumn(3);
    EXPECT_EQ(3, Tree->MainTreeColumn());
    // Six sections have the indexes 0 to 5. An index outside them falls back to 0 and is not
    // clamped to the nearest valid one.
    Tree->SetMainTreeColumn(7);
    EXPECT_EQ(0, Tree->MainTreeColumn());
    Tree->SetMainTreeColumn(-1);
    EXPECT_EQ(0, Tree->MainTreeColumn());
    TOxHeaderSections& sections = Tree->HeaderSections();
    // Deletes whatever stands at position 0 until none is left, so the loop does not depend on
    // indexes that shift.
    while (sections.Count() > 0)
        sections.DeleteSection(sections.GetSectionByPos(0));
    EXPECT_FALSE(Tree->ShowColumns()) << "deleting the last section hides the columns";

    Tree->SetReading(true);
    Tree->SetShowColumns(true);
    EXPECT_TRUE(Tree->ShowColumns()) << "while the form is read the flag may precede the sections";
    Tree->SetReading(false);
}

TEST_F(TreeTest, HitTestParts)
{
    TOxTreeItem* folder = Add(nullptr, "Folder");
    Add(folder, "child");
    TOxTreeItem* leaf = Add(nullptr, "Leaf");
    // Renders the widget, so the text positions and the image flag read below belong to the
    // current contents.
    Tree->grab();
    // No root column: level 1 content starts at 15, the text box 4 pixels later.
    ASSERT_EQ(19, folder->TextLeft);
    EXPECT_EQ(19 + Tree->TextWidth("Folder") + 1, folder->TextRight);
    EXPECT_FALSE(folder->ImageDrawn);
    struct Case
    {
        int X;
        TOxTreeItem* Item;
        TItemPart Part;
    } cases[] = {
        {folder->TextLeft + 2, folder, ipText},
        {folder->TextRight, folder, ipText},
        {folder->TextRight + 20, folder, ipOther},
        {folder->TextLeft - 5 - 15, folder, ipButton},
        {folder->TextLeft - 6, folder, ipButton},
        {folder->TextLeft - 5, folder, ipOther},
        {folder->TextLeft - 21, folder, ipOther},
        {leaf->TextLeft - 6, leaf, ipOther},
    };
    for (const Case& k : cases) {
        // The folder is collapsed and its child takes no row, so the leaf is the second row, from
        // y 19.
        const int y = k.Item == folder ? 5 : 19 + 5;
        std::int32_t section = 77;
        // No case expects ipPicture, so a part that was left unwritten would fail the comparison.
        TItemPart part = ipPicture;
        EXPECT_EQ(k.Item, Tree->GetItemAt(k.X, y, section, part)) << k.X;
        EXPECT_EQ(k.Part, part) << k.Item->Text() << " at " << k.X;
        EXPECT_EQ(77, section) << "no columns: the section is not written";
    }
    leaf->ForceButtons = true;
    std::int32_t section = 0;
    TItemPart part = ipText;
    Tree->GetItemAt(leaf->TextLeft - 6, 19 + 5, section, part);
    EXPECT_EQ(ipButton, part) << "ForceButtons makes the button zone live";
    // Only two rows exist, so y 62 is below them. The part is still written: it changes from
    // ipButton to ipOther.
    EXPECT_EQ(nullptr, Tree->GetItemAt(10, 19 * 3 + 5, section, part));
    EXPECT_EQ(ipOther, part);

    TOxImageList images(16, 16);
    TBitmap bitmap;
    bitmap.SetSize(16, 16);
    images.Add(bitmap, nullptr);
    Tree->SetImages(&images);
    leaf->SetImageIndex(0);
    Tree->grab();
    ASSERT_TRUE(leaf->ImageDrawn);
    // The picture's 16 pixels come between the content start and the text gap: 15 + 16 + 4 = 35.
    EXPECT_EQ(15 + 16 + 4, leaf->TextLeft);
    // The picture begins at x 14 and the button zone still ends at 13, as it did without an image.
    // The picture moves the text, not the button.
    Tree->GetItemAt(leaf->TextLeft - 5 - 16, 19 + 5, section, part);
    EXPECT_EQ(ipPicture, part);
    Tree->GetItemAt(leaf->TextLeft - 5 - 17, 19 + 5, section, part);
    EXPECT_EQ(ipButton, part);
    // The image list is local to this test and the tree was given its address, so it is detached
    // before the list is destroyed.
    Tree->SetImages(nullptr);
}

TEST_F(TreeTest, HitTestColumns)
{
    TOxTreeItem* item = Add(nullptr, "Item");
    item->ColumnText().Add("second");
    AddSections(*Tree, {100, 80, 60});
    Tree->SetShowColumns(true);
    Tree->grab();
    const int y = Tree->HeaderHeight() + 5;
    struct Case
    {
        int X;
        std::int32_t Section;
        TItemPart Part;
    } cases[] = {
        {120, 1, ipColumn}, {239, 2, ipColumn}, {item->TextLeft + 1, 0, ipText}, {95, 0, ipOther},
        {260, 99, ipOther},
    };
    for (const Case& k : cases) {
        std::int32_t section = 99;
        TItemPart part = ipButton;
        EXPECT_EQ(item, Tree->GetItemAt(k.X, y, section, part)) << k.X;
        EXPECT_EQ(k.Part, part) << k.X;
        EXPECT_EQ(k.Section, section) << k.X;
    }
    // A moved main column: column 0 is now an ordinary cell.
    Tree->SetMainTreeColumn(1);
    std::int32_t section = 99;
    TItemPart part = ipButton;
    Tree->GetItemAt(20, y, section, part);
    EXPECT_EQ(ipColumn, part);
    EXPECT_EQ(0, section);
    // Scrolled: client x maps to content x.
    Tree->SetMainTreeColumn(0);
    // Narrower than the 240 pixels of columns, so that a left position of 30 is allowed.
    Tree->resize(200, 190);
    QApplication::processEvents();
    Tree->SetLeftPosition(30);
    // Client x 90 would be in section 0 if the scroll position were ignored. Adding 30 gives
    // content x 120, in section 1.
    Tree->GetItemAt(120 - 30, y, section, part);
    EXPECT_EQ(1, section);
    EXPECT_EQ(ipColumn, part);
}

TEST_F(TreeTest, ScrollBarCommands)
{
    Tree->resize(300, 180);
    AddItems(*Tree, 100);
    struct Case
    {
        // The cases form a chain, each starting at the top index the one before left: 1 + 9 = 10
        // for page down, then 9 - 9 = 0 for page up. Pos matters for the thumb codes. The last
        // case stays at 40 because scroll tracking is still off.
        int Code, Pos, Expected;
    } cases[] = {
        {TCustomOxTree::SB_LINEDOWN, 0, 1},     {TCustomOxTree::SB_PAGEDOWN, 0, 10},
        {TCustomOxTree::SB_LINEUP, 0, 9},       {TCustomOxTree::SB_PAGEUP, 0, 0},
        {TCustomOxTree::SB_BOTTOM, 0, 91},      {TCustomOxTree::SB_TOP, 0, 0},
        {TCustomOxTree::SB_THUMBPOSITION, 40, 40}, {TCustomOxTree::SB_THUMBTRACK, 60, 40},
    };
    for (const Case& k : cases) {
        Tree->VScrollCommand(k.Code, k.Pos);
        EXPECT_EQ(k.Expected, Tree->TopIndex()) << "code " << k.Code;
    }
    // With tracking on, the same thumb movement takes effect at once.
    Tree->SetScrollTracking(true);
    Tree->VScrollCommand(TCustomOxTree::SB_THUMBTRACK, 60);
    EXPECT_EQ(60, Tree->TopIndex());

    // The bar itself drives the same commands.
    Tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(61, Tree->TopIndex());
    EXPECT_EQ(61, Tree->verticalScrollBar()->value());
    Tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(91, Tree->TopIndex());
    EXPECT_EQ("Item 91", RowTexts().front());
    EXPECT_EQ("Item 99", RowTexts().back());
}

TEST_F(TreeTest, RowsFollowStructureChanges)
{
    AddItems(*Tree, 30);
    Tree->SetTopIndex(25);
    // 30 items with nine full rows: 30 - 9 = 21, so 25 is cut back.
    EXPECT_EQ(21, Tree->TopIndex());
    Tree->Items()->Clear();
    EXPECT_EQ(0, Tree->TopIndex()) << "the rebuild after clearing returns to the top";
    EXPECT_EQ(0, Tree->VisibleRows().Count());
    EXPECT_EQ(0, Tree->TotalVisCount());
    EXPECT_FALSE(Tree->VScrollShown());

    TOxTreeItem* first = Add(nullptr, "First");
    EXPECT_EQ((std::vector<std::string>{"First"}), RowTexts());
    EXPECT_EQ(first, Tree->GetItemAtY(3));
    Add(first, "Under");
    EXPECT_EQ(1, Tree->TotalVisCount()) << "below a collapsed parent";
    first->SetExpanded(true);
    EXPECT_EQ((std::vector<std::string>{"First", "Under"}), RowTexts());
    // Moving the child to the root leaves the same two texts in the same order, so the row texts
    // alone would not show the move. The check on HasChildren does.
    first->Child(0)->MoveTo(nullptr);
    EXPECT_EQ((std::vector<std::string>{"First", "Under"}), RowTexts());
    EXPECT_FALSE(first->HasChildren());
}

TEST_F(TreeTest, RemovingTheRowsOnScreenFromAboveShowsTheLastPage)
{
    // A collapsed folder keeps many items out of the visible order; the focused folder's
    // children fill the last page. Collapsing or deleting the folder, scrolled off the top,
    // takes every row on screen away.
    Tree->resize(300, 180);
    ASSERT_NO_FATAL_FAILURE(Activate());
    // Both ways of losing the rows run on the same structure, which is rebuilt on each pass.
    for (bool deleting : {false, true}) {
        Tree->Items()->Clear();
        Tree->SetIsUpdating(true);
        TOxTreeItem* hidden = Add(nullptr, "Hidden");
        for (int i = 0; i < 60; ++i)
            Add(hidden, "Hidden " + std::to_string(i));
        for (int i = 0; i < 15; ++i)
            Add(nullptr, "Leaf " + std::to_string(i));
        TOxTreeItem* folder = Add(nullptr, "Folder");
        for (int i = 0; i < 30; ++i)
            Add(folder, "Child " + std::to_string(i));
        folder->Expand(false);
        Tree->SetIsUpdating(false);
        // The folder must be on screen to be clicked, and the repaint below brings its TextLeft up
        // to date for the click position.
        Tree->EnsureVisible(folder);
        QApplication::processEvents();
        Tree->viewport()->repaint();
        // GetRowRect takes the index among the rows on screen, not the item's index in the whole
        // visible order.
        const QRect row = ToQRect(Tree->GetRowRect(Tree->VisibleRows().IndexOf(folder)));
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {},
                          QPoint(folder->TextLeft + 2, row.center().y()));
        ASSERT_EQ(folder, Tree->ItemFocused());
        Tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        // Visible are Hidden, 15 leaves, Folder and its 30 children, 47 in all, with ten page
        // rows. The folder is at index 16 and so above the top row 38.
        ASSERT_EQ(47 - 10 + 1, Tree->TopIndex());
        if (deleting)
            Tree->Items()->DeleteItem(Tree->ItemFocused());
        else
            QTest::keyClick(Tree.get(), Qt::Key_Left);
        // Collapsing leaves Hidden, 15 leaves and Folder, 17 rows; deleting takes the folder too.
        // The top index becomes 8 or 7, well below the old 38, which would show an empty page.
        const int visible = deleting ? 16 : 17;
        ASSERT_EQ(visible, Tree->TotalVisCount()) << deleting;
        EXPECT_EQ(visible - 10 + 1, Tree->TopIndex()) << deleting;
        EXPECT_EQ(visible - 10 + 1, Tree->verticalScrollBar()->value()) << deleting;
        ASSERT_EQ(9, Tree->VisibleRows().Count()) << deleting;
        EXPECT_EQ(deleting ? "Leaf 14" : "Folder", RowTexts().back()) << deleting;
        // The hit test must use the rebuilt rows, not those that were on screen before the change.
        EXPECT_EQ(Tree->VisibleRows().Get(0), Tree->GetItemAtY(1)) << deleting;
    }
}
