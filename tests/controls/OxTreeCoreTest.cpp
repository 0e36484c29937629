// The control core: defaults, the update lock and its refresh, focus and selection
// bookkeeping, MultiSelect switching, line height, and the image-list and font notices.

#include "OxTreeTestSupport.h"

#include <QApplication>

#include <stdexcept>

// Builds the tree without the fixture, so the values are those of the constructor alone; the
// fixture's tree, for one, has no border.
TEST(OxTreeDefaults, FreshTree)
{
    TOxTree tree;
    EXPECT_EQ(19, tree.LineHeight()) << "default font -11, no images, horizontal lines";
    EXPECT_TRUE(tree.AutoLineHeight());
    EXPECT_TRUE(tree.MultiSelect());
    EXPECT_TRUE(tree.RowSelect());
    EXPECT_TRUE(tree.HideSelection());
    EXPECT_TRUE(tree.ShowButtons());
    EXPECT_TRUE(tree.ShowLines());
    EXPECT_TRUE(tree.ShowImages());
    EXPECT_FALSE(tree.ShowRoot());
    EXPECT_FALSE(tree.ShowColumns());
    EXPECT_EQ(0, tree.HeaderSections().Count());
    EXPECT_EQ(bsSingle, tree.BorderStyle());
    EXPECT_EQ(clWindow, tree.BkColor());
    EXPECT_EQ(clWindowText, tree.TextColor());
    EXPECT_EQ("~~@~~", tree.OwnerDrawMask());
    EXPECT_EQ(SelColorRect, tree.DragTrgDrawMode());
    EXPECT_EQ(shmLong, tree.LineHintMode());
    EXPECT_EQ(-12, tree.DragCursor());
    EXPECT_EQ(-1, tree.ContentWidth);
    EXPECT_EQ(nullptr, tree.ItemFocused());
    EXPECT_EQ(nullptr, tree.Images());
    EXPECT_FALSE(tree.IsUpdating());
    EXPECT_FALSE(tree.DraggableSections());
    EXPECT_EQ(100, tree.width());
}

// Locks are counted. Changes made under a lock only mark what is out of date, and the release that
// brings the count to zero does the counting, the row list and the repaint in one go.
TEST_F(TreeTest, LockNestingDefersTheRefresh)
{
    Tree->SetIsUpdating(true);
    Tree->SetIsUpdating(true);
    for (int i = 0; i < 5; ++i)
        Add(nullptr, "I" + std::to_string(i));
    // Five items exist by now, but the count still shows the state before the lock.
    EXPECT_EQ(0, Tree->TotalVisCount());
    EXPECT_TRUE(Tree->VisibleRows().Count() == 0);
    Tree->SetIsUpdating(false);
    EXPECT_TRUE(Tree->IsUpdating());
    EXPECT_EQ(0, Tree->TotalVisCount()) << "the inner release refreshes nothing";
    Tree->Invalidated.clear();
    Tree->SetIsUpdating(false);
    EXPECT_FALSE(Tree->IsUpdating());
    EXPECT_EQ(5, Tree->TotalVisCount());
    EXPECT_EQ(5, Tree->VisibleRows().Count());
    EXPECT_FALSE(Tree->UpdatePending);
    EXPECT_FALSE(Tree->CountDirty);
    EXPECT_FALSE(Tree->RowsDirty);
    ASSERT_EQ(1u, Tree->Invalidated.size()) << "one invalidation for the whole batch";
    // Five rows of 19 pixels make a band 95 high; the empty area below is left alone.
    EXPECT_EQ(TRect(0, 0, Tree->ClientWidth(), 5 * 19), Tree->Invalidated.back()) << "only the rows band";

    // An unbalanced release forces a refresh; RepaintAll widens it to the client area.
    Tree->UpdatePending = true;
    Tree->RepaintAll = true;
    Tree->Invalidated.clear();
    Tree->SetIsUpdating(false);
    // The count stays at 0 and does not drop to -1, which would swallow the next lock.
    EXPECT_EQ(0, Tree->UpdateCount());
    ASSERT_EQ(1u, Tree->Invalidated.size());
    EXPECT_EQ(TRect(0, 0, Tree->ClientWidth(), Tree->ClientHeight()), Tree->Invalidated.back());
    EXPECT_FALSE(Tree->RepaintAll);
}

// Every operation here calls a handler while it may hold an update lock. An exception has to pass
// through to the caller and still release the lock, or the tree would never refresh again.
TEST_F(TreeTest, AHandlerThatRaisesDoesNotLeaveTheTreeLocked)
{
    TOxTreeItem* a = Add(nullptr, "A");
    Add(a, "A1");
    Tree->OnItemExpand = [](TCustomOxTree*, TOxTreeItem*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(a->Expand(false), std::runtime_error);
    EXPECT_FALSE(Tree->IsUpdating());
    EXPECT_EQ(0, Tree->UpdateCount());
    // A was already open when the handler raised, so the refresh counts A and A1.
    EXPECT_EQ(2, Tree->TotalVisCount()) << "the refresh ran on the way out";
    Tree->OnItemExpand = nullptr;
    Tree->OnItemCollapse = [](TCustomOxTree*, TOxTreeItem*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(a->SetExpanded(false), std::runtime_error);
    EXPECT_EQ(0, Tree->UpdateCount());
    Tree->OnItemCollapse = nullptr;
    Tree->OnItemDeletion = [](TCustomOxTree*, TOxTreeItem*) { throw std::runtime_error("handler"); };
    // The steps below go on using A, so an exception from the deletion handler has to interrupt
    // Clear before A is freed.
    EXPECT_THROW(Tree->Items()->Clear(), std::runtime_error);
    EXPECT_EQ(0, Tree->UpdateCount());
    Tree->OnItemDeletion = nullptr;
    // Raises only for an item below A, at a point where the recursive expansion is already under
    // way and more than one lock may be open.
    Tree->OnItemExpanding = [](TCustomOxTree*, TOxTreeItem* item, bool&) {
        if (item->Level() == 2)
            throw std::runtime_error("deep handler");
    };
    Add(a->Child(0), "A11");
    EXPECT_THROW(a->Expand(true), std::runtime_error);
    EXPECT_EQ(0, Tree->UpdateCount()) << "every lock of the recursive expansion is given back";
}

// In single selection the selection follows the focus. Each call raises the event, including the
// repeated one and the one with null: A, B and B again make 3, and null makes 4.
TEST_F(TreeTest, FocusSelectsInSingleSelection)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(nullptr, "B");
    Tree->SetMultiSelect(false);
    int focusEvents = 0;
    Tree->OnItemFocused = [&](TCustomOxTree*) { ++focusEvents; };
    Tree->SetItemFocused(a);
    Tree->SetItemFocused(b);
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(a->Focused());
    EXPECT_TRUE(b->Selected());
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(b, Tree->SelectedItem());
    Tree->SetItemFocused(b);
    EXPECT_EQ(3, focusEvents) << "the same item again raises the event again";
    EXPECT_TRUE(b->Selected());
    Tree->SetItemFocused(nullptr);
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(nullptr, Tree->SelectedItem());
    EXPECT_EQ(4, focusEvents);
}

// In multiple selection, setting the focus flips the item's selection and leaves the others alone,
// so focusing B twice selects it and then clears it.
TEST_F(TreeTest, FocusTogglesInMultipleSelection)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(nullptr, "B");
    Tree->SetItemFocused(a);
    Tree->SetItemFocused(b);
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    Tree->SetItemFocused(b);
    EXPECT_FALSE(b->Selected());
    Tree->SetItemFocused(nullptr);
    EXPECT_TRUE(a->Selected()) << "no focus changes no selection";
    EXPECT_EQ(nullptr, Tree->SelectedItem());
    // Null starts the search from the beginning, and passing the last selected item ends it with
    // null. A caller can therefore loop by feeding each result back in.
    EXPECT_EQ(a, Tree->GetNextSelected(nullptr));
    EXPECT_EQ(nullptr, Tree->GetNextSelected(a));
    TOxList selected;
    Tree->GetSelected(selected);
    EXPECT_EQ(1, selected.Count());
}

// B sits under the collapsed A, so clearing the selection has to walk all items and not just the
// visible rows. C is focused last and is the one that stays.
TEST_F(TreeTest, SwitchingMultiSelectOnLeavesOnlyTheFocusedItemSelected)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(a, "B");
    TOxTreeItem* c = Add(nullptr, "C");
    Tree->SetItemFocused(a);
    Tree->SetItemFocused(b);
    Tree->SetItemFocused(c);
    ASSERT_TRUE(a->Selected() && b->Selected() && c->Selected());
    Tree->SetMultiSelect(false);
    EXPECT_TRUE(b->Selected()) << "switching off changes no state";
    // The items keep their selected flags, but the search does not report them while MultiSelect
    // is off.
    EXPECT_EQ(nullptr, Tree->GetNextSelected(nullptr)) << "single selection reports nothing";
    Tree->SetMultiSelect(true);
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(b->Selected()) << "collapsed items are cleared too";
    EXPECT_TRUE(c->Selected());
    EXPECT_EQ(c, Tree->ItemFocused());

    // With a SelectedItem, switching on only keeps it selected.
    Tree->SetMultiSelect(false);
    Tree->SetItemFocused(a);
    ASSERT_EQ(a, Tree->SelectedItem());
    Tree->SetMultiSelect(true);
    EXPECT_TRUE(a->Selected());
}

TEST_F(TreeTest, LineHeightRules)
{
    // The expected heights fit a simple rule: the larger of what the text and the images need,
    // plus 2 for horizontal lines, where images need their height plus 2. A 20-pixel image gives
    // 20 + 2 + 2 = 24. A 10-pixel image needs 12, less than the 17 of font height -11, so without
    // lines the result is 17.
    struct Case
    {
        std::int32_t FontHeight;
        std::int32_t ImageHeight; // 0: no image list
        bool HorizontalLines;
        std::int32_t Expected;
    } cases[] = {
        {-11, 0, true, 19}, {-11, 20, true, 24}, {-20, 0, true, 25}, {-20, 0, false, 23}, {-11, 10, false, 17},
        {12, 0, true, 19},
    };
    for (const Case& k : cases) {
        TOxTree tree;
        // A list is built in every case, with 16 as a stand-by height, but attached only when the
        // case asks for images.
        TOxImageList images(16, k.ImageHeight > 0 ? k.ImageHeight : 16);
        if (k.ImageHeight > 0)
            tree.SetImages(&images);
        tree.SetHorizontalLines(k.HorizontalLines);
        tree.Font().SetHeight(k.FontHeight);
        EXPECT_EQ(k.Expected, tree.LineHeight())
            << "font " << k.FontHeight << " images " << k.ImageHeight << " lines " << k.HorizontalLines;
        // The list is declared after the tree and so destroyed before it; detaching first ends the
        // link between them.
        tree.SetImages(nullptr);
    }
    Tree->SetLineHeight(30);
    EXPECT_EQ(19, Tree->LineHeight()) << "ignored while AutoLineHeight";
    Tree->SetAutoLineHeight(false);
    Tree->SetLineHeight(30);
    EXPECT_EQ(30, Tree->LineHeight());
    // Zero and negative heights are not stored. They bring back the computed height even though
    // AutoLineHeight is off.
    Tree->SetLineHeight(0);
    EXPECT_EQ(19, Tree->LineHeight());
    Tree->SetLineHeight(-4);
    EXPECT_EQ(19, Tree->LineHeight());
    // Sets a height that differs from 19, so turning AutoLineHeight on again is seen to recompute
    // it.
    Tree->SetLineHeight(25);
    Tree->SetAutoLineHeight(true);
    EXPECT_EQ(19, Tree->LineHeight());
}

// The tree keeps a plain pointer to a list it does not own, so the list has to report both changes
// and its own end. The heights are 16 + 4 = 20 and 30 + 4 = 34; once the list is destroyed the
// tree drops the pointer and the text's 19 applies again.
TEST_F(TreeTest, ImageListNotices)
{
    auto images = std::make_unique<TOxImageList>(16, 16);
    Tree->SetImages(images.get());
    EXPECT_EQ(20, Tree->LineHeight());
    images->SetSize(16, 30);
    EXPECT_EQ(34, Tree->LineHeight()) << "a change of the list recomputes the height";
    images.reset();
    EXPECT_EQ(nullptr, Tree->Images());
    EXPECT_EQ(19, Tree->LineHeight());
}

TEST_F(TreeTest, FontChangeReachesHeaderAndRows)
{
    for (int i = 0; i < 12; ++i)
        Add(nullptr, "I" + std::to_string(i));
    ASSERT_EQ(10, Tree->VisibleRows().Count());
    Tree->Font().SetHeight(-30);
    // At 35 pixels five rows take 175, and the sixth is only partly visible but still counts for
    // the page and the row list.
    EXPECT_EQ(35, Tree->LineHeight());
    EXPECT_EQ(6, Tree->PageRows());
    EXPECT_EQ(6, Tree->VisibleRows().Count());
    EXPECT_EQ(-30, Tree->Header()->Font().Height());
    // Changing the tree's own font ends its following of the parent's font.
    EXPECT_FALSE(Tree->ParentFont());
}

TEST_F(TreeTest, RowRefreshInvalidatesOnlyTheRow)
{
    Add(nullptr, "A");
    TOxTreeItem* b = Add(nullptr, "B");
    TOxTreeItem* hidden = Add(b, "hidden");
    Tree->Invalidated.clear();
    b->SetImageIndex(4);
    ASSERT_EQ(1u, Tree->Invalidated.size());
    // B is the second row, so its band runs from 19 to 38.
    EXPECT_EQ(TRect(0, 19, Tree->ClientWidth(), 38), Tree->Invalidated[0]) << "the row and its grid line";
    Tree->Invalidated.clear();
    hidden->SetText("still hidden");
    // The index is already 4, and setting the same value must not cause a repaint.
    b->SetImageIndex(4);
    EXPECT_TRUE(Tree->Invalidated.empty()) << "an item off screen, or an unchanged value, repaints nothing";
    Tree->SetIsUpdating(true);
    // Under a lock the change is only noted in UpdatePending; the release below carries it out.
    b->SetBold(true);
    EXPECT_TRUE(Tree->Invalidated.empty());
    EXPECT_TRUE(Tree->UpdatePending);
    Tree->SetIsUpdating(false);
}

// The width is the text plus 8 plus the left offset, which is 16 for a top item and 31 one level
// down, so a level adds 15 pixels.
TEST_F(TreeTest, ContentWidthFollowsTheWidestVisibleItem)
{
    TOxTreeItem* a = Add(nullptr, "A");
    const std::int32_t base = Tree->ContentWidth;
    EXPECT_EQ(Tree->TextWidth("A") + 8 + 16, base);
    TOxTreeItem* child = Add(a, "a rather long child text");
    EXPECT_EQ(base, Tree->ContentWidth) << "a collapsed child does not count";
    a->SetExpanded(true);
    EXPECT_EQ(Tree->TextWidth("a rather long child text") + 8 + 31, Tree->ContentWidth);
    child->SetText("short");
    EXPECT_EQ(Tree->TextWidth("a rather long child text") + 8 + 31, Tree->ContentWidth) << "it only grows";
    // Text changed under a lock is measured on release, so the wider text must still be picked up
    // then.
    Tree->SetIsUpdating(true);
    child->SetText("a text that is longer still than the others");
    Tree->SetIsUpdating(false);
    EXPECT_EQ(Tree->TextWidth("a text that is longer still than the others") + 8 + 31, Tree->ContentWidth);
}

// Destroying a tree raises no events, even with handlers set and items present, so handlers are
// not called with a half-destroyed sender. A caller who needs the deletion events has to clear the
// items first.
TEST(OxTreeDestruction, NothingReachesHandlersOrTheHeader)
{
    int events = 0;
    {
        auto tree = std::make_unique<TOxTree>();
        TOxTreeItem* a = tree->Items()->AddItem(nullptr);
        tree->Items()->AddItem(a);
        tree->Items()->AddItem(nullptr);
        tree->SetItemFocused(a);
        tree->OnItemDeletion = [&](TCustomOxTree*, TOxTreeItem*) { ++events; };
        tree->OnItemFocused = [&](TCustomOxTree*) { ++events; };
        tree->show();
    }
    EXPECT_EQ(0, events);
    // Clearing first is how a caller gets the deletion events.
    TOxTree tree;
    // The inner call runs first and its item becomes the parent of the outer one, which gives two
    // items and so two deletion events.
    tree.Items()->AddItem(tree.Items()->AddItem(nullptr));
    tree.OnItemDeletion = [&](TCustomOxTree* sender, TOxTreeItem*) {
        ++events;
        // The header must still exist while deletion handlers run, since they may use the sender.
        EXPECT_NE(nullptr, sender->Header());
    };
    tree.Items()->Clear();
    EXPECT_EQ(2, events);
}

TEST_F(TreeTest, HideSelectionRepaintsOnlyWithoutTheFocus)
{
    Add(nullptr, "A");
    Tree->activateWindow();
    Tree->setFocus();
    // Focus changes arrive through the event loop, so the events have to be processed before the
    // focus is checked or the recorded repaints are cleared.
    QApplication::processEvents();
    ASSERT_TRUE(Tree->hasFocus());
    Tree->Invalidated.clear();
    Tree->SetHideSelection(false);
    EXPECT_TRUE(Tree->Invalidated.empty()) << "with the focus the selection looks the same";
    Tree->clearFocus();
    QApplication::processEvents();
    // Drops whatever losing the focus has invalidated, so that only the setter's own repaint is
    // counted.
    Tree->Invalidated.clear();
    Tree->SetHideSelection(true);
    EXPECT_FALSE(Tree->Invalidated.empty());
    EXPECT_TRUE(Tree->HideSelection());
}
