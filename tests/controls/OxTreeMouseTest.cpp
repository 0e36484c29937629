// The tree under the mouse: expand buttons, clicks and double clicks with their selection in
// both modes, the slow second click, hot tracking, the start of a drag and the scroll bars.

#include "OxTreeMouseTestSupport.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Adds nothing to the base fixture, whose T() gives the tests the tree's inner state, such as
// EditArmed, ClickedItem and the list of requested edits.
class TreeMouse : public TreeInputTest
{
};

TEST_F(TreeMouse, ExpandButtonTogglesWithAnyButton)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        // Starts each button with a fresh collapsed folder and no focused item.
        Tree->Items()->Clear();
        TOxTreeItem* folder = Add(nullptr, "Folder");
        Add(folder, "Child");
        // Stays valid for both clicks: the folder is the first row and does not move when its
        // child appears below it.
        const QPoint at = ButtonPoint(folder);
        Click(at, {}, button);
        EXPECT_TRUE(folder->Expanded());
        EXPECT_EQ(2, Tree->TotalVisCount());
        Click(at, {}, button);
        EXPECT_FALSE(folder->Expanded());
        EXPECT_EQ(nullptr, Tree->ItemFocused()) << "the button selects nothing";
    }
}

TEST_F(TreeMouse, DoubleClickWithoutExpandOnDblClickSelectsOnceAndRaisesOnDblClick)
{
    // Multiple selection in smSimple: each press that selects toggles, so a second selecting
    // press would show as a deselected item. No editing: the release arms the item, and the
    // next double click's first press would open the editor over it.
    Tree->SetDoInplaceEdit(false);
    TOxTreeItem* folder = Add(nullptr, "Folder");
    Add(folder, "Child");
    int dblClicks = 0, clicks = 0, focusEvents = 0;
    Tree->OnDblClick = [&](TCustomOxTree*) { ++dblClicks; };
    Tree->OnClick = [&](TCustomOxTree*) { ++clicks; };
    Tree->OnItemFocused = [&](TCustomOxTree*) { ++focusEvents; };
    // The events enter through the top-level window, so the point has to be in that window's
    // coordinates and not the client widget's.
    const QPoint at = Client()->mapTo(Tree->window(), TextPoint(folder));
    // Through the window, as the system delivers it: press, release, double click, release.
    QTest::mouseDClick(Tree->window()->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(folder->Expanded());
    // Two selecting presses would have toggled the item on and off again, so a selected item means
    // that one of the two presses selected.
    EXPECT_TRUE(folder->Selected());
    EXPECT_EQ(1, focusEvents);
    EXPECT_EQ(1, dblClicks);
    EXPECT_EQ(1, clicks) << "the release after the double click is no click";

    // Expanding comes in addition to the event: OnDblClick is raised a second time.
    Tree->SetExpandOnDblClick(true);
    QTest::mouseDClick(Tree->window()->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(2, dblClicks);
}

TEST_F(TreeMouse, CtrlAndShiftDoNothingWithoutMultiSelect)
{
    Tree->SetMultiSelect(false);
    auto items = AddItems(4);
    Click(TextPoint(items[0]));
    // The mode is still smSimple, where clicks toggle with multiple selection. Without it each
    // click replaces the selection, whatever the modifier, and moves the focus and SelectedItem
    // along.
    Click(TextPoint(items[2]), Qt::ControlModifier);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 2"));
    Click(TextPoint(items[3]), Qt::ShiftModifier);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 3"));
    EXPECT_EQ(items[3], Tree->SelectedItem());
    EXPECT_EQ(items[3], Tree->ItemFocused());
}

TEST_F(TreeMouse, PressRightOfTheTextChangesNothingWhileAColumnCellSelects)
{
    Tree->SetMultiSelect(false);
    ASSERT_TRUE(Tree->RowSelect());
    // The first section covers x 0 to 149 and the second 150 to 249, so the click at x 200 further
    // down lands in the cell of the second column.
    Tree->HeaderSections().AddSection()->SetWidth(150);
    Tree->HeaderSections().AddSection()->SetWidth(100);
    Tree->SetShowColumns(true);
    TOxTreeItem* item = Add(nullptr, "Short");
    item->ColumnText().Add("cell");
    // Beside the text but still in the tree's own column. Even with RowSelect on, this spot does
    // not count as the item.
    Click(RightOfText(item));
    EXPECT_EQ(nullptr, Tree->ItemFocused());
    EXPECT_THAT(SelectedTexts(), IsEmpty());

    Click(QPoint(200, RowTop(item) + 5));
    EXPECT_EQ(item, Tree->ItemFocused());
    EXPECT_THAT(SelectedTexts(), ElementsAre("Short"));
}

struct UsualClick
{
    const char* Name;
    // Index of the item that gets the second click.
    int Item;
    Qt::KeyboardModifiers Mods;
    std::vector<std::string> Selected;
};

class TreeUsualSelection : public TreeInputTest, public testing::WithParamInterface<UsualClick>
{
};

// Item 1 was clicked first (anchor and only selection), then the case's click.
TEST_P(TreeUsualSelection, ClickAfterAPlainClick)
{
    // The first click sets the same start for each case: Item 1 is focused, selected and the
    // anchor.
    const UsualClick c = GetParam();
    Tree->SetSelectionMode(smUsual);
    auto items = AddItems(5);
    Click(TextPoint(items[1]));
    ASSERT_THAT(SelectedTexts(), ElementsAre("Item 1"));
    Click(TextPoint(items[std::size_t(c.Item)]), c.Mods);
    EXPECT_EQ(c.Selected, SelectedTexts());
    // The focus follows the click even where Ctrl has just deselected the item.
    EXPECT_EQ(items[std::size_t(c.Item)], Tree->ItemFocused());
}

// Shift ranges run from Item 1 in either direction: a click on Item 3 gives 1 to 3, one on Item 0
// gives 0 and 1, and one on Item 1 leaves that item alone. Ctrl changes the clicked item and keeps
// the rest.
INSTANTIATE_TEST_SUITE_P(
    Clicks, TreeUsualSelection,
    testing::Values(UsualClick{"Plain", 3, {}, {"Item 3"}},
                    UsualClick{"CtrlAdds", 3, Qt::ControlModifier, {"Item 1", "Item 3"}},
                    UsualClick{"CtrlToggles", 1, Qt::ControlModifier, {}},
                    UsualClick{"ShiftRange", 3, Qt::ShiftModifier, {"Item 1", "Item 2", "Item 3"}},
                    UsualClick{"ShiftRangeUpwards", 0, Qt::ShiftModifier, {"Item 0", "Item 1"}},
                    UsualClick{"ShiftOnTheAnchor", 1, Qt::ShiftModifier, {"Item 1"}}),
    [](const testing::TestParamInfo<UsualClick>& Info) { return std::string(Info.param.Name); });

TEST_F(TreeMouse, ShiftClickWithoutSelectedItemSelectsTheFirstVisibleItem)
{
    Tree->SetSelectionMode(smUsual);
    auto items = AddItems(5);
    ASSERT_EQ(nullptr, Tree->SelectedItem());
    Click(TextPoint(items[3]), Qt::ShiftModifier);
    // Without an anchor there is no range: Items 1 and 2 between the first visible item and the
    // clicked one stay unselected.
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0", "Item 3"));
}

TEST_F(TreeMouse, SimpleModeClicksToggleWhateverKeysAreHeld)
{
    auto items = AddItems(3);
    Click(TextPoint(items[0]));
    // Shift makes no range in this mode. Item 2 is toggled on and Item 1 is left out; the later
    // click on Item 0 toggles that one off.
    Click(TextPoint(items[2]), Qt::ShiftModifier);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0", "Item 2"));
    Click(TextPoint(items[0]));
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 2"));
}

TEST_F(TreeMouse, RightClickInsideAMultipleSelectionKeepsIt)
{
    Tree->SetSelectionMode(smUsual);
    auto items = AddItems(4);
    Click(TextPoint(items[0]));
    Click(TextPoint(items[2]), Qt::ControlModifier);
    std::vector<TMouseButton> ups;
    Tree->OnMouseUp = [&](TCustomOxTree*, TMouseButton Button, TShiftState, std::int32_t, std::int32_t) {
        ups.push_back(Button);
    };
    // Item 3 is not one of the selected items, and still the selection of Items 0 and 2 stays.
    // What counts is that more than one item is selected, not which item is under the mouse.
    // OnMouseUp is raised all the same.
    Click(TextPoint(items[3]), {}, Qt::RightButton);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0", "Item 2"));
    EXPECT_THAT(ups, ElementsAre(mbRight));

    // With one item selected a right click selects the item under it.
    Click(TextPoint(items[1]));
    // The plain click before this has cut the selection down to Item 1, so the right click may now
    // replace it.
    Click(TextPoint(items[3]), {}, Qt::RightButton);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 3"));
}

TEST_F(TreeMouse, ClickOnAnItemArmsTheNextPressOnItsText)
{
    auto items = AddItems(3);
    const QPoint at = TextPoint(items[1]);
    Click(at);
    // The release arms the item when it comes at the pixel of the press. The item and the point
    // are kept for the next press to compare with.
    EXPECT_TRUE(T().EditArmed);
    EXPECT_EQ(items[1], T().ClickedItem);
    EXPECT_EQ(FromQPoint(at), T().ClickPos);

    // A press elsewhere than on a text keeps the arming; a press on any text consumes it.
    Click(QPoint(250, 150));
    // Three rows of 19 pixels end at y 57, so the click at y 150 met no item.
    EXPECT_TRUE(T().EditArmed);
    Press(TextPoint(items[2]));
    // Consumed although Item 2 is not the armed item; such a press disarms without editing.
    EXPECT_FALSE(T().EditArmed);
    // A release away from the press pixel arms nothing.
    Release(TextPoint(items[2]) + QPoint(1, 0));
    // One pixel between press and release is enough to leave the tree unarmed.
    EXPECT_FALSE(T().EditArmed);
}

TEST_F(TreeMouse, SecondClickOnTheArmedItemsTextEdits)
{
    using Edit = std::pair<TOxTreeItem*, std::int32_t>;
    auto items = AddItems(3);
    Click(TextPoint(items[0]));
    // The press takes away the arming of Item 0, and the release arms Item 1. The third click
    // therefore finds its own item armed and its press opens the editor.
    Click(TextPoint(items[1]));
    EXPECT_THAT(T().Edits, IsEmpty()) << "the press on another item's text only disarms";
    Click(TextPoint(items[1]));
    EXPECT_THAT(T().Edits, ElementsAre(Edit{items[1], -1})) << "without columns the main text is -1";

    Tree->HeaderSections().AddSection()->SetWidth(150);
    Tree->HeaderSections().AddSection()->SetWidth(100);
    Tree->SetShowColumns(true);
    // Drops the edit of the first half, so the list below holds the one made with columns.
    T().Edits.clear();
    // Whatever is armed from before, this press uses it up and the release arms Item 2. The second
    // click then edits.
    Click(TextPoint(items[2]));
    Click(TextPoint(items[2]));
    EXPECT_THAT(T().Edits, ElementsAre(Edit{items[2], 0})) << "with columns, MainTreeColumn";
}

TEST_F(TreeMouse, NoEditWithoutDoInplaceEdit)
{
    // Stops the editing but not the arming: the second press finds Item 1 armed, does not edit and
    // leaves the arming in place.
    Tree->SetDoInplaceEdit(false);
    auto items = AddItems(2);
    Click(TextPoint(items[1]));
    Click(TextPoint(items[1]));
    EXPECT_THAT(T().Edits, IsEmpty());
    EXPECT_TRUE(T().EditArmed) << "the arming stays for a press that may edit";
}

TEST_F(TreeMouse, DoubleClickOnAnEditableColumnEditsItsCell)
{
    using Edit = std::pair<TOxTreeItem*, std::int32_t>;
    Tree->HeaderSections().AddSection()->SetWidth(150);
    Tree->HeaderSections().AddSection()->SetWidth(100);
    Tree->SetShowColumns(true);
    TOxTreeItem* item = Add(nullptr, "Name");
    item->ColumnText().Add("cell");
    Settle();
    // x 200 lies in the second section, which covers 150 to 249. The point is mapped to the
    // window, because the double click is sent through it.
    const QPoint cell = Client()->mapTo(Tree->window(), QPoint(200, RowTop(item) + 5));
    QTest::mouseDClick(Tree->window()->windowHandle(), Qt::LeftButton, {}, cell);
    EXPECT_THAT(T().Edits, IsEmpty()) << "the column is not editable";
    // Sections count from 0, so this is the second column, and the edit below carries the same
    // index 1.
    Tree->HeaderSections().Item(1)->SetEditable(true);
    QTest::mouseDClick(Tree->window()->windowHandle(), Qt::LeftButton, {}, cell);
    EXPECT_THAT(T().Edits, ElementsAre(Edit{item, 1}));
}

TEST_F(TreeMouse, ReleaseOverNoItemDoesNotArm)
{
    AddItems(2);
    // Below the two rows, which end at y 38. The button state must be cleared on release even when
    // no item was hit.
    Click(QPoint(20, 150));
    EXPECT_FALSE(T().EditArmed);
    EXPECT_FALSE(T().LeftButtonDown);
}

TEST_F(TreeMouse, DragStartsAtFivePixels)
{
    struct Case
    {
        // Movement of the mouse from the pressed pixel.
        QPoint Offset;
        bool Starts;
    };
    Tree->SetDragAllowed(true);
    auto items = AddItems(3);
    // The distance is measured in a straight line: 3 and 4 make 5 (9 + 16 = 25) and start the
    // drag, although neither axis reaches five by itself. Four pixels along one axis do not.
    for (const Case& c : {Case{{4, 0}, false}, Case{{0, 4}, false}, Case{{3, 4}, true}}) {
        SCOPED_TRACE(c.Offset.x() * 10 + c.Offset.y());
        const QPoint at = TextPoint(items[1]);
        int starts = 0;
        Tree->OnStartDrag = [&](TCustomOxTree*, std::unique_ptr<TDragObject>&) { ++starts; };
        Press(at);
        Move(at + c.Offset);
        EXPECT_EQ(c.Starts, TDragManager::Instance().Active());
        EXPECT_EQ(c.Starts ? 1 : 0, starts);
        // Once the drag has started, the tree no longer regards the button as held.
        EXPECT_EQ(!c.Starts, T().LeftButtonDown);
        // The drag manager is one shared instance, so a drag left pending would reach into the
        // next case and into other tests.
        if (TDragManager::Instance().Pending())
            TDragManager::Instance().CancelDrag();
        Release(at + c.Offset);
    }
}

TEST_F(TreeMouse, NoDragWithoutDragAllowedOrFocus)
{
    auto items = AddItems(3);
    const QPoint at = TextPoint(items[1]);
    Press(at);
    // Ten pixels, twice the distance that starts a drag, so the distance is not what prevents it.
    Move(at + QPoint(0, 10));
    EXPECT_FALSE(TDragManager::Instance().Pending());
    Release(at + QPoint(0, 10));

    Tree->SetDragAllowed(true);
    Press(at);
    // Focus lost between press and move: the drag is allowed and the item pressed, yet the move
    // starts nothing.
    Tree->clearFocus();
    Move(at + QPoint(0, 10));
    EXPECT_FALSE(TDragManager::Instance().Pending());
    Release(at + QPoint(0, 10));
}

TEST_F(TreeMouse, HotTrackingFollowsTheMouseOnlyWithFocus)
{
    auto items = AddItems(3);
    std::vector<std::pair<TOxTreeItem*, TOxTreeItem*>> tracks;
    Tree->OnHotTrack = [&](TCustomOxTree*, TOxTreeItem* Old, TOxTreeItem* New) {
        tracks.emplace_back(Old, New);
    };
    Settle();
    Move(TextPoint(items[0]));
    // Five pixels along the same row: the hot item stays, so no event is raised.
    Move(TextPoint(items[0]) + QPoint(5, 0));
    Move(TextPoint(items[2]));
    EXPECT_EQ(items[2], Tree->HotItem());
    ASSERT_EQ(2u, tracks.size()) << "a move within the row tracks nothing new";
    EXPECT_EQ(std::make_pair(static_cast<TOxTreeItem*>(nullptr), items[0]), tracks[0]);
    EXPECT_EQ(std::make_pair(items[0], items[2]), tracks[1]);

    // Leaving clears the hot item without raising OnHotTrack; the count at the end of the test is
    // still 2.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Tree.get(), &leave);
    EXPECT_EQ(nullptr, Tree->HotItem());

    // Without focus a move over an item makes nothing hot and raises no event.
    Tree->clearFocus();
    ASSERT_FALSE(Tree->hasFocus());
    Move(TextPoint(items[1]));
    EXPECT_EQ(nullptr, Tree->HotItem());
    EXPECT_EQ(2u, tracks.size());
}

// The view on 100 items, ten rows a page: what the bar's commands do to TopIndex.
TEST_F(TreeMouse, VerticalScrollCommands)
{
    AddItems(100);
    Tree->SetTopIndex(50);
    struct Case
    {
        // Code is the scroll bar command, Pos the thumb position that comes with it, Tracking the
        // value of ScrollTracking and Top the expected top row.
        int Code;
        int Pos;
        bool Tracking;
        std::int32_t Top;
    };
    using T = TCustomOxTree;
    // A page moves by nine rows, one less than the ten of a page, so one row stays in sight: 50
    // becomes 41 or 59. The bottom is 91, with Items 91 to 99 in the nine full rows. A thumb being
    // dragged counts only with tracking on, its final position in any case. An unknown code such
    // as 42 changes nothing.
    for (const Case& c : {Case{T::SB_LINEUP, 0, false, 49}, Case{T::SB_LINEDOWN, 0, false, 51},
                          Case{T::SB_PAGEUP, 0, false, 41}, Case{T::SB_PAGEDOWN, 0, false, 59},
                          Case{T::SB_THUMBPOSITION, 20, false, 20}, Case{T::SB_THUMBTRACK, 20, false, 50},
                          Case{T::SB_THUMBTRACK, 20, true, 20}, Case{T::SB_TOP, 0, false, 0},
                          Case{T::SB_BOTTOM, 0, false, 91}, Case{42, 7, false, 50}}) {
        SCOPED_TRACE(c.Code);
        // Each case starts from row 50 again, so the results do not build on one another.
        Tree->SetTopIndex(50);
        Tree->SetScrollTracking(c.Tracking);
        Tree->VScrollCommand(c.Code, c.Pos);
        EXPECT_EQ(c.Top, Tree->TopIndex());
    }
}

TEST_F(TreeMouse, HorizontalScrollCommands)
{
    Add(nullptr, std::string(200, 'W'));
    Settle();
    // The furthest scroll position, one pixel more than the part of the content that does not fit.
    const std::int32_t last = Tree->ContentWidth - Tree->ClientWidth() + 1;
    // Leaves room for the page case, which goes to 350 and must not be cut off at the end.
    ASSERT_GT(last, 400);
    struct Case
    {
        int Code;
        int Pos;
        bool Tracking;
        std::int32_t Left;
    };
    using T = TCustomOxTree;
    // Starting from 200, a line is 4 pixels and a page 150. The thumb follows the same rules as in
    // the vertical case.
    for (const Case& c : {Case{T::SB_LINEUP, 0, false, 196}, Case{T::SB_LINEDOWN, 0, false, 204},
                          Case{T::SB_PAGEUP, 0, false, 50}, Case{T::SB_PAGEDOWN, 0, false, 350},
                          Case{T::SB_THUMBPOSITION, 20, false, 20}, Case{T::SB_THUMBTRACK, 20, false, 200},
                          Case{T::SB_THUMBTRACK, 20, true, 20}, Case{T::SB_TOP, 0, false, 0},
                          Case{T::SB_BOTTOM, 0, false, last}}) {
        SCOPED_TRACE(c.Code);
        Tree->SetLeftPosition(200);
        Tree->SetScrollTracking(c.Tracking);
        Tree->HScrollCommand(c.Code, c.Pos);
        EXPECT_EQ(c.Left, Tree->LeftPosition());
    }
}

TEST_F(TreeMouse, ThumbDraggedWithoutScrollTrackingMovesTheViewOnRelease)
{
    AddItems(100);
    Settle();
    QScrollBar* bar = Tree->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The style works out the thumb's rectangle from these values, so they have to be those of the
    // bar; otherwise the press would miss the thumb and the bar would take it for a page command.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_FALSE(handle.isEmpty());
    const QPoint from = handle.center();
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + QPoint(0, 40));
    EXPECT_EQ(0, Tree->TopIndex()) << "the view waits for the thumb";
    EXPECT_GT(bar->sliderPosition(), 0) << "while the thumb follows the mouse";
    // Read before the release, while it is still known where the thumb was dragged to.
    const int thumb = bar->sliderPosition();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(0, 40));
    // The bar counts in rows, so the thumb's position is the new top index without conversion.
    EXPECT_EQ(thumb, Tree->TopIndex());
}

TEST_F(TreeMouse, WheelScrollsWithoutScrollTracking)
{
    AddItems(100);
    Settle();
    // Makes sure that tracking is off: waiting for the release applies to the thumb, while the
    // wheel has no release and must scroll at once.
    ASSERT_FALSE(Tree->ScrollTracking());
    const QPoint at(50, 50);
    // An angle of -120 is one notch of a usual wheel turned towards the user, which scrolls down.
    // The pixel delta is left empty.
    QWheelEvent wheel(at, Client()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Client(), &wheel);
    EXPECT_GT(Tree->TopIndex(), 0);
    // The bar has to follow the view, or its next command would start from an old position.
    EXPECT_EQ(Tree->TopIndex(), Tree->verticalScrollBar()->value());
}

} // namespace
