// The tree's keys through real key events: navigation, expansion, selection in both modes,
// scrolling the focus into view, and the keys a dialog keeps or lets through.

#include "OxTreeMouseTestSupport.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The keys that reach a widget.
class TKeySpy : public QObject
{
public:
    std::vector<int> Keys;

protected:
    // Only key presses are noted, and the event type is tested before the cast because a filter
    // sees events of many other classes too.
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress)
            Keys.push_back(static_cast<QKeyEvent*>(Event)->key());
        // False passes the event on, so the watched widget still acts on the key: the dialog below
        // must really close on Escape although the spy sees it first.
        return false;
    }
};

// Keeps a log of what OnKeyDown receives, so that a test can tell a key the tree used up silently
// from one it also reported. The log runs from SetUp to the end of the test without being cleared,
// so a later expectation lists the earlier keys as well.
class TreeKeys : public TreeInputTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the handler below is set on the Tree it provides.
        TreeInputTest::SetUp();
        // Key comes by reference and is left as it is, so the handler watches without changing
        // what the tree does with the key.
        Tree->OnKeyDown = [this](TCustomOxTree*, std::uint16_t& Key, TShiftState Shift) {
            KeysDown.push_back(Key);
            LastShift = Shift;
        };
    }

    std::vector<std::uint16_t> KeysDown;
    // Overwritten by each reported key, so it tells about the last one alone.
    TShiftState LastShift = 0;
};

TEST_F(TreeKeys, EmptyTreeIgnoresTheArrowsWithoutRaisingOnKeyDown)
{
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    EXPECT_THAT(KeysDown, IsEmpty());
    EXPECT_EQ(nullptr, Tree->ItemFocused());
    // The control for the two arrows: the same empty tree does report a letter, so the empty log
    // above is not due to a handler that is never called.
    Key(Qt::Key_A);
    EXPECT_THAT(KeysDown, ElementsAre(std::uint16_t('A'))) << "other keys reach OnKeyDown";
}

TEST_F(TreeKeys, KeyPressAndKeyUpEvents)
{
    std::vector<char> pressed;
    std::vector<std::uint16_t> released;
    Tree->OnKeyPress = [&](TCustomOxTree*, char& Key) { pressed.push_back(Key); };
    Tree->OnKeyUp = [&](TCustomOxTree*, std::uint16_t& Key, TShiftState) { released.push_back(Key); };
    QTest::keyClick(Tree.get(), 'a');
    // F2 has a key code but no character. It therefore shows up in the lists of OnKeyDown and
    // OnKeyUp, while OnKeyPress has just the 'a'. The codes ignore case: the typed 'a' arrives
    // there as 'A'.
    QTest::keyClick(Tree.get(), Qt::Key_F2);
    EXPECT_THAT(pressed, ElementsAre('a'));
    EXPECT_THAT(released, ElementsAre(std::uint16_t('A'), std::uint16_t(VK_F1 + 1)));
    EXPECT_THAT(KeysDown, ElementsAre(std::uint16_t('A'), std::uint16_t(VK_F1 + 1)));
}

TEST_F(TreeKeys, UpWithoutFocusFocusesTheFirstItem)
{
    Tree->SetMultiSelect(false);
    auto items = AddItems(3);
    // With items present but none focused, Up has nothing to move from and takes the first item.
    // Unlike in the empty tree, the key is reported to OnKeyDown.
    Key(Qt::Key_Up);
    EXPECT_EQ(items[0], Tree->ItemFocused());
    EXPECT_EQ(items[0], Tree->SelectedItem());
    EXPECT_THAT(KeysDown, ElementsAre(VK_UP));
    // From Item 0 the three presses go to Item 1, to Item 2 and then nowhere. With single
    // selection the selection travels along, so just the last item is left selected.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(items[2], Tree->ItemFocused()) << "the last item stays";
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 2"));
}

TEST_F(TreeKeys, RightExpandsThenEntersLeftCollapsesThenLeaves)
{
    TOxTreeItem* folder = Add(nullptr, "Folder");
    TOxTreeItem* child = Add(folder, "Child");
    Add(nullptr, "After");
    Tree->SetItemFocused(folder);

    // Right has two meanings. On a collapsed folder it expands, keeps the focus and is not
    // reported; on the expanded one it goes to the first child and is reported.
    Key(Qt::Key_Right);
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(folder, Tree->ItemFocused());
    EXPECT_THAT(KeysDown, IsEmpty()) << "the expanding key ends there";
    Key(Qt::Key_Right);
    EXPECT_EQ(child, Tree->ItemFocused());
    EXPECT_THAT(KeysDown, ElementsAre(VK_RIGHT));

    // Left mirrors this: from Child to the folder, which is reported, then collapsing the folder,
    // which is not. That is why the log holds one VK_RIGHT and one VK_LEFT after four presses.
    Key(Qt::Key_Left);
    EXPECT_EQ(folder, Tree->ItemFocused()) << "a collapsed item moves to its parent";
    EXPECT_TRUE(folder->Expanded());
    Key(Qt::Key_Left);
    EXPECT_FALSE(folder->Expanded());
    EXPECT_THAT(KeysDown, ElementsAre(VK_RIGHT, VK_LEFT));
    Key(Qt::Key_Left);
    EXPECT_EQ(folder, Tree->ItemFocused()) << "a top-level item stays";
}

TEST_F(TreeKeys, KeypadPlusMinusAndStar)
{
    // The tree is A with the children B and E, B holding C, C holding D, and E holding F. C is
    // thus a folder in the middle of a branch, where a veto can be told from reaching the end.
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(a, "B");
    TOxTreeItem* c = Add(b, "C");
    TOxTreeItem* d = Add(c, "D");
    TOxTreeItem* e = Add(a, "E");
    Add(e, "F");
    Tree->SetItemFocused(a);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(a->Expanded());
    EXPECT_FALSE(b->Expanded());
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FALSE(a->Expanded());
    Key(Qt::Key_Plus);
    EXPECT_FALSE(a->Expanded()) << "only the keypad's plus";

    // The whole subtree, asking for every item; a veto stops that item's branch.
    std::vector<std::string> asked;
    // Set after the plus and minus presses, so the list holds the requests of the star key alone.
    Tree->OnItemExpanding = [&](TCustomOxTree*, TOxTreeItem* Item, bool& CanProcess) {
        asked.push_back(Item->Text());
        CanProcess = Item != c;
    };
    Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(b->Expanded());
    EXPECT_FALSE(c->Expanded());
    EXPECT_FALSE(d->Expanded());
    EXPECT_TRUE(e->Expanded());
    // Depth first, parents before children. D is missing because the refusal at C ends that
    // branch, while the walk goes on with E. F is asked about although it has no children.
    EXPECT_THAT(asked, ElementsAre("A", "B", "C", "E", "F"));
    // The plus without the keypad modifier leaves no entry here, and the three keypad keys are
    // reported even though they also expand or collapse.
    EXPECT_THAT(KeysDown, ElementsAre(VK_ADD, VK_SUBTRACT, VK_MULTIPLY));
}

// One modifier combination and its outcome. Name becomes the suffix of the test's name, so it has
// to be unique and made of letters and digits.
struct UsualKey
{
    const char* Name;
    Qt::KeyboardModifiers Mods;
    std::vector<std::string> Selected;
    // Whether SelectedItem, the fixed end of a Shift range, goes to the newly focused item or
    // stays on Item 1.
    bool AnchorMoves;
};

class TreeUsualKeys : public TreeKeys, public testing::WithParamInterface<UsualKey>
{
};

// Item 1 clicked (focused, selected, anchor), Item 4 Ctrl-clicked (focused, selected), then
// Down with the case's keys.
TEST_P(TreeUsualKeys, DownFromAMultipleSelection)
{
    const UsualKey c = GetParam();
    Tree->SetSelectionMode(smUsual);
    auto items = AddItems(7);
    Click(TextPoint(items[1]));
    Click(TextPoint(items[4]), Qt::ControlModifier);
    // The Ctrl click moved the focus to Item 4 but left the anchor on Item 1. The cases depend on
    // the two being apart.
    ASSERT_EQ(items[1], Tree->SelectedItem());
    // The focus goes from Item 4 to Item 5 whatever the modifiers; they decide just the selection
    // and the anchor.
    Key(Qt::Key_Down, c.Mods);
    EXPECT_EQ(items[5], Tree->ItemFocused());
    EXPECT_EQ(c.Selected, SelectedTexts());
    EXPECT_EQ(c.AnchorMoves ? items[5] : items[1], Tree->SelectedItem());
}

// The Shift range runs from the anchor, so it is 1 to 5 and not 4 to 5, and it fills the gap
// between the two clicked items. Ctrl moves the focus alone: Items 1 and 4 stay selected and Item
// 5 is not added.
INSTANTIATE_TEST_SUITE_P(
    Keys, TreeUsualKeys,
    testing::Values(
        UsualKey{"Plain", {}, {"Item 5"}, true},
        UsualKey{"Shift", Qt::ShiftModifier, {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5"}, false},
        UsualKey{"Ctrl", Qt::ControlModifier, {"Item 1", "Item 4"}, false},
        UsualKey{"CtrlShiftIsShift",
                 Qt::ControlModifier | Qt::ShiftModifier,
                 {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5"},
                 false}),
    [](const testing::TestParamInfo<UsualKey>& Info) { return std::string(Info.param.Name); });

TEST_F(TreeKeys, CtrlShiftReachesOnKeyDownAsShift)
{
    AddItems(3);
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    // An exact comparison: a Ctrl bit left in the state beside ssShift would fail it.
    EXPECT_EQ(TShiftState(ssShift), LastShift);
}

TEST_F(TreeKeys, UsualShiftRangeLeavesAnUnselectedAnchorUnselected)
{
    Tree->SetSelectionMode(smUsual);
    auto items = AddItems(5);
    Click(TextPoint(items[1]));
    // The second click deselects Item 1 but leaves the focus there, so the tree has a place to
    // extend from and an empty selection.
    Click(TextPoint(items[1]), Qt::ControlModifier);
    ASSERT_THAT(SelectedTexts(), IsEmpty());
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // After two presses the range spans Items 1 to 3, yet Item 1 keeps the unselected state it had
    // when the range began.
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 2", "Item 3"));
}

TEST_F(TreeKeys, SimpleModeArrowsMoveOnlyTheFocusAndSpaceToggles)
{
    ASSERT_EQ(smSimple, Tree->SelectionMode());
    auto items = AddItems(4);
    Click(TextPoint(items[0]));
    ASSERT_THAT(SelectedTexts(), ElementsAre("Item 0"));
    // Two steps put the focus on Item 2 while the selection stays behind on Item 0. Space then
    // works on the focused item and leaves the other selected items alone.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(items[2], Tree->ItemFocused());
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0"));
    Key(Qt::Key_Space);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0", "Item 2"));
    EXPECT_EQ(items[2], Tree->SelectedItem());
    Key(Qt::Key_Space);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0"));
    // Going back over Items 1 and 0 shows that arriving on a selected item does not toggle it
    // either.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(items[0], Tree->ItemFocused());
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0"));
}

TEST_F(TreeKeys, UsualSpaceSelectsOnlyTheFocusedItem)
{
    Tree->SetSelectionMode(smUsual);
    auto items = AddItems(4);
    Click(TextPoint(items[0]));
    // Ctrl with Down moves the focus without selecting, and Ctrl with Space then adds Item 1 to
    // the selection. Space without Ctrl, further down, replaces the whole selection by the focused
    // item.
    Key(Qt::Key_Down, Qt::ControlModifier);
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0", "Item 1"));
    Key(Qt::Key_Down, Qt::ControlModifier);
    Key(Qt::Key_Space);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 2"));

    Tree->SetMultiSelect(false);
    Key(Qt::Key_Space);
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 2")) << "Space does nothing with single selection";
}

TEST_F(TreeKeys, FocusHandlerThatDeletesTheItemLeftBehind)
{
    // The application drops the item the focus leaves (an entry left empty, say).
    struct Case
    {
        // The way of selecting and the modifiers lead the Down key through different selection
        // steps after the focus event. NewSelected is the state expected of the item that gets the
        // focus.
        TSTSelModes Mode;
        Qt::KeyboardModifiers Mods;
        bool NewSelected;
    } cases[] = {
        {smSimple, {}, false}, {smUsual, Qt::ShiftModifier, true}, {smUsual, Qt::ControlModifier, false}};
    for (const Case& c : cases) {
        // The handlers of the previous pass hold references to locals of that pass. They have to
        // go before Clear or AddItems can raise an event.
        Tree->OnItemFocused = nullptr;
        Tree->OnItemChange = nullptr;
        Tree->Items()->Clear();
        Tree->SetSelectionMode(c.Mode);
        auto items = AddItems(3);
        // Nothing is focused yet, so this Down takes the first item; the next one leaves it and
        // sets off the deletion.
        Key(Qt::Key_Down);
        ASSERT_EQ(items[0], Tree->ItemFocused());
        TOxTreeItem* previous = items[0];
        bool deleted = false;
        Tree->OnItemFocused = [&](TCustomOxTree* Sender) {
            TOxTreeItem* gone = previous;
            // Moved on before the deletion, so that if deleting raised this event again, gone
            // would equal previous and nothing more would be deleted.
            previous = Sender->ItemFocused();
            if (gone && gone != previous) {
                Sender->Items()->DeleteItem(gone);
                deleted = true;
            }
        };
        int changesOfTheDeleted = 0;
        Tree->OnItemChange = [&](TCustomOxTree*, TOxTreeItem* Item, TItemChangeMode) {
            // Counts events for the first item once its deletion has finished; those raised during
            // it come before the flag is set. The pointer is just compared, never followed, since
            // its item no longer exists.
            changesOfTheDeleted += deleted && Item == items[0];
        };
        Key(Qt::Key_Down, c.Mods);
        ASSERT_TRUE(deleted);
        EXPECT_EQ(2, Tree->Items()->Count()) << c.Mods;
        EXPECT_EQ(items[1], Tree->ItemFocused()) << c.Mods;
        EXPECT_EQ(c.NewSelected, items[1]->Selected()) << c.Mods;
        EXPECT_EQ(0, changesOfTheDeleted) << c.Mods;
    }
}

TEST_F(TreeKeys, PageKeysMoveByPageRowsAndScrollTheFocusIntoView)
{
    // 180 pixels: nine full rows of 19 and a partial one, ten rows a page.
    Tree->resize(300, 180);
    Settle();
    ASSERT_EQ(10, Tree->PageRows());
    Tree->SetMultiSelect(false);
    auto items = AddItems(50);
    Tree->SetItemFocused(items[0]);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(items[10], Tree->ItemFocused());
    // Item 10 now stands in the third row (10 - 8 = 2, counted from 0): the focus moved by ten
    // items, the view by eight.
    EXPECT_EQ(8, Tree->TopIndex());
    Key(Qt::Key_PageDown);
    EXPECT_EQ(items[20], Tree->ItemFocused());
    EXPECT_GE(Tree->VisibleRows().IndexOf(items[20]), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(items[49], Tree->ItemFocused());
    // Items 41 to 49 fill the nine full rows, so the last item is not left in the partial one: 49
    // - (10 - 2) = 41.
    EXPECT_EQ(41, Tree->TopIndex());
    Key(Qt::Key_PageDown);
    EXPECT_EQ(items[49], Tree->ItemFocused()) << "the last item when fewer remain";
    Key(Qt::Key_PageUp);
    EXPECT_EQ(items[39], Tree->ItemFocused());
    EXPECT_GE(Tree->VisibleRows().IndexOf(items[39]), 0);
    Key(Qt::Key_Home);
    EXPECT_EQ(items[0], Tree->ItemFocused());
    EXPECT_EQ(0, Tree->TopIndex());
    EXPECT_THAT(SelectedTexts(), ElementsAre("Item 0"));
}

TEST_F(TreeKeys, FocusFromTheLastRowStaysInViewAfterAPage)
{
    Tree->SetMultiSelect(false);
    auto items = AddItems(60);
    Tree->SetTopIndex(20);
    Tree->SetItemFocused(items[29]);
    // The item starts in the tenth and last row, the place from which a page down goes furthest
    // beyond the view.
    ASSERT_EQ(9, Tree->VisibleRows().IndexOf(items[29]));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(items[39], Tree->ItemFocused());
    EXPECT_GE(Tree->VisibleRows().IndexOf(items[39]), 0);

    // The opposite case: a page up from the top row, 30 - 10 = 20.
    Tree->SetTopIndex(30);
    Tree->SetItemFocused(items[30]);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(items[20], Tree->ItemFocused());
    EXPECT_GE(Tree->VisibleRows().IndexOf(items[20]), 0);
}

TEST_F(TreeKeys, DownOutOfViewMakesTheItemTheLastFullRow)
{
    Tree->SetMultiSelect(false);
    auto items = AddItems(30);
    Tree->SetItemFocused(items[9]);
    // Item 10 would be in the partial row. The top becomes 10 - (10 - 2) = 2, so rows 2 to 10 fill
    // the nine full ones.
    Key(Qt::Key_Down);
    EXPECT_EQ(items[10], Tree->ItemFocused());
    EXPECT_EQ(2, Tree->TopIndex()) << "10 - (PageRows - 2)";
    // Scrolling leaves the focus on Item 10, now above the view. Up goes on from there to Item 9,
    // not from a row in sight, and the view jumps back to it.
    Tree->SetTopIndex(15);
    Key(Qt::Key_Up);
    EXPECT_EQ(items[9], Tree->ItemFocused());
    EXPECT_EQ(9, Tree->TopIndex()) << "the top row";
}

TEST_F(TreeKeys, HiddenFocusedItemIsNotMovedByUpAndDown)
{
    TOxTreeItem* folder = Add(nullptr, "Folder");
    TOxTreeItem* child = Add(folder, "Child");
    Add(nullptr, "After");
    folder->SetExpanded(true);
    Tree->SetItemFocused(child);
    // Collapsing from code leaves the focus on the hidden child. The arrows then neither jump to a
    // visible row nor drop the focus.
    folder->Collapse(false);
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    EXPECT_EQ(child, Tree->ItemFocused());
}

TEST_F(TreeKeys, ArrowsStayInADialogAndTabMovesOn)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // This tree is apart from the fixture's. It and the other widgets have the dialog as parent,
    // so they are destroyed with it.
    auto* tree = new TOxTree(&dialog);
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(tree);
    layout->addWidget(button);
    button->setDefault(true);
    for (int i = 0; i < 3; ++i)
        tree->Items()->AddItem(nullptr)->SetText("Row " + std::to_string(i));
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus needs an active window, and activation may come with a delay.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    tree->setFocus();
    tree->SetItemFocused(tree->Items()->GetVisItem(0));

    QTest::keyClick(tree, Qt::Key_Down);
    // A row without children gives Right nothing to do, yet the tree must keep the key: a dialog
    // would take it as a move to the next widget.
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(tree->Items()->GetVisItem(1), tree->ItemFocused());
    EXPECT_TRUE(tree->hasFocus());
    EXPECT_TRUE(dialog.isVisible());
    // Other keys keep their dialog meaning: Return and Escape go on to the dialog.
    TKeySpy spy;
    // A key the focused tree does not accept is passed to its parent, where the spy sees it. The
    // Down below is missing from the list because the tree accepts it.
    dialog.installEventFilter(&spy);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Return);
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_THAT(spy.Keys, ElementsAre(Qt::Key_Return, Qt::Key_Escape));
    EXPECT_FALSE(dialog.isVisible()) << "Escape rejected it";

    // Escape has hidden the dialog, so it is shown and activated again before Tab is tried.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(TreeKeys, EnterAndExitRepaintTheWholeClientWithHideSelection)
{
    AddItems(3);
    Settle();
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        Tree->SetHideSelection(hide);
        // Emptied after the property change, so that a repaint caused by the change itself is not
        // counted.
        Tree->Invalidated.clear();
        Tree->clearFocus();
        Tree->setFocus();
        const TRect whole{0, 0, Tree->ClientWidth(), Tree->ClientHeight()};
        // Losing and regaining the focus are two events with one full repaint each, hence 2.
        // Rectangles smaller than the client area are not counted, so without HideSelection
        // partial repaints may still occur.
        EXPECT_EQ(hide ? 2 : 0, std::count(Tree->Invalidated.begin(), Tree->Invalidated.end(), whole));
    }
}

} // namespace
