// Items and their collection: structure, moves, deletion with its focus hand-over and
// events, expansion with vetoes, walks, and the "Data" and text streams.

#include "OxTreeTestSupport.h"

#include "platform/core/MemoryStream.h"
#include "support/TestAllocator.h"

#include <cstring>
#include <stdexcept>

namespace {

// Copies the whole buffer by its size, whatever the stream's position, so a stream just written
// needs no rewind. The explicit length keeps the zero bytes that fill the binary records; as a C
// string the copy would end at the first of them.
std::string Bytes(TMemoryStream& S)
{
    return std::string(static_cast<const char*>(S.Memory()), std::size_t(S.Size()));
}

} // namespace

TEST_F(TreeTest, StructureQueries)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(a, "B");
    TOxTreeItem* c = Add(nullptr, "C");
    TOxTreeItem* root = Tree->Items()->RootItem();
    EXPECT_EQ(3, Tree->Items()->Count());
    EXPECT_EQ(0, root->Level());
    EXPECT_EQ(1, a->Level());
    EXPECT_EQ(2, b->Level());
    EXPECT_EQ(nullptr, a->Parent());
    EXPECT_EQ(a, b->Parent());
    EXPECT_EQ(root, a->ParentItem());
    EXPECT_EQ(1, c->Index());
    EXPECT_EQ(-1, root->Index());
    EXPECT_EQ(c, root->GetNextChild(a));
    // The sibling queries signal either end of the list with null; only a child of another parent,
    // as in the last check, makes them throw.
    EXPECT_EQ(nullptr, root->GetNextChild(c));
    EXPECT_EQ(nullptr, root->GetPrevChild(a));
    EXPECT_TRUE(b->IsUnder(a));
    EXPECT_TRUE(b->IsUnder(b));
    EXPECT_FALSE(b->IsUnder(nullptr));
    // The root counts as an ancestor for itself alone: A's ParentItem is the root, yet A is not
    // "under" it. In the same way Parent gives null for a top-level item where ParentItem gives
    // the root.
    EXPECT_FALSE(a->IsUnder(root));
    EXPECT_TRUE(root->IsUnder(root));
    // A was never expanded, so B has no row and its visible index is -1. The rows are A at 0 and C
    // at 1, which is why C's visible index equals its index among the top-level items here.
    EXPECT_FALSE(b->ParentsExpanded());
    EXPECT_EQ(-1, b->VisibleIndex());
    EXPECT_EQ(1, c->VisibleIndex());
    // A foreign child's position is looked up in a list it is not in.
    EXPECT_THROW(b->GetNextChild(c), EListError);
}

// The insert position counts the children as they stand before the move, the moved item included.
// Moving A to 2 in A, B, C puts it before C, giving B, A, C; position 3, the number of children,
// puts it last, just as MoveTo does. Moving B to its own position 1 changes nothing.
TEST_F(TreeTest, MoveToInsPositions)
{
    struct Case
    {
        int Moved;
        int Index; // -1: MoveTo
        std::vector<std::string> Expected;
    } cases[] = {
        {0, 2, {"B", "A", "C"}}, {0, -1, {"B", "C", "A"}}, {2, 0, {"C", "A", "B"}},
        {1, 1, {"A", "B", "C"}}, {0, 3, {"B", "C", "A"}},
    };
    for (const Case& k : cases) {
        // Each case starts from the same four items, P and its three children, so the count of 4
        // afterwards shows that a move neither drops nor copies an item.
        Tree->Items()->Clear();
        TOxTreeItem* p = Add(nullptr, "P");
        TOxTreeItem* children[] = {Add(p, "A"), Add(p, "B"), Add(p, "C")};
        if (k.Index < 0)
            children[k.Moved]->MoveTo(p);
        else
            children[k.Moved]->MoveToIns(p, k.Index);
        EXPECT_EQ(k.Expected, ChildTexts(p)) << "moved " << k.Moved << " to " << k.Index;
        EXPECT_EQ(4, Tree->Items()->Count());
    }
}

TEST_F(TreeTest, MovesThatChangeNothingOrFail)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(a, "B");
    TOxTreeItem* c = Add(b, "C");
    Add(nullptr, "D");
    // An item moved onto itself is accepted silently, while a target deeper in its own subtree
    // throws. C is two levels below A, so the check has to look at the whole chain of parents and
    // not just the direct one.
    a->MoveTo(a);
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), ChildTexts(nullptr));
    try {
        a->MoveTo(c);
        FAIL() << "moved under its own subtree";
    } catch (const EOxTreeError& e) {
        EXPECT_STREQ("Can't move Item to one of its subitems.", e.what());
    }
    // A position beyond the children is refused before the item leaves its parent.
    EXPECT_THROW(b->MoveToIns(nullptr, 5), EListError);
    EXPECT_EQ(a, b->ParentItem());
    EXPECT_EQ((std::vector<std::string>{"B"}), ChildTexts(a));
    EXPECT_EQ(4, Tree->Items()->Count());

    // From level 3 below A and B, C goes to the end of the top level and its level becomes 1. The
    // count stays 4 because the item itself is relinked.
    c->MoveTo(nullptr);
    EXPECT_EQ((std::vector<std::string>{"A", "D", "C"}), ChildTexts(nullptr));
    EXPECT_EQ(1, c->Level());
    EXPECT_EQ(4, Tree->Items()->Count());
}

// Without memory for a move, the item stays where it was: into a folder that never had
// children, whose list is made first.
TEST_F(TreeTest, AMoveWithoutMemoryLeavesTheItemWhereItWas)
{
    TOxTreeItem* from = Add(nullptr, "From");
    TOxTreeItem* item = Add(from, "Item");
    TOxTreeItem* empty = Add(nullptr, "Empty");
    Tree->SetItemFocused(item);
    {
        // The first allocation inside this block fails. The block ends before the state is
        // examined, since building the expected lists needs memory again.
        const TFailingAllocation failing(1);
        EXPECT_THROW(item->MoveTo(empty), std::bad_alloc);
        EXPECT_TRUE(failing.Failed());
    }
    EXPECT_EQ(from, item->ParentItem());
    EXPECT_EQ((std::vector<std::string>{"Item"}), ChildTexts(from));
    EXPECT_EQ(3, Tree->Items()->Count());
    // The exception must not leave an update lock behind, or the tree would stay frozen after a
    // failed move.
    EXPECT_FALSE(Tree->IsUpdating());
    Tree->Items()->DeleteItem(from); // goes with its item, which hands the focus on
    EXPECT_EQ(empty, Tree->ItemFocused());
    // The failed attempt must leave the empty folder usable: the same kind of move into it
    // succeeds once memory is there. A new item is needed because the first one was deleted with
    // its folder.
    item = Add(nullptr, "Again");
    item->MoveTo(empty);
    EXPECT_EQ((std::vector<std::string>{"Again"}), ChildTexts(empty));
}

// An expansion that runs out of memory at any step hands back every lock it took: the tree
// goes on refreshing.
TEST_F(TreeTest, AnExpansionWithoutMemoryLeavesTheTreeUnlocked)
{
    TOxTreeItem* top = Add(nullptr, "Top");
    TOxTreeItem* level = top;
    for (int i = 0; i < 40; ++i) // deeper than the expansion's first room for its path
        level = Add(level, "Level " + std::to_string(i));
    bool failedSomewhere = false;
    // Each round lets a later allocation fail, starting with the first, until an expansion
    // finishes without reaching the failing one. That covers the allocations of the expansion one
    // by one without the test knowing how many there are.
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        bool failed = false;
        {
            const TFailingAllocation failing(n);
            try {
                top->Expand(true);
            } catch (const std::bad_alloc&) {
            }
            // The result has to be read while the failing allocator still exists; the catch alone
            // would not tell whether the failure point was reached.
            failed = failing.Failed();
        }
        EXPECT_FALSE(Tree->IsUpdating());
        // A failed expansion may have opened part of the chain. Collapsing it all, with memory
        // available again, gives the next round the same starting point.
        top->Collapse(true);
        if (!failed)
            break;
        failedSomewhere = true;
    }
    // Guards the test itself: if the expansion allocated nothing, the loop would end in its first
    // round having proved nothing.
    EXPECT_TRUE(failedSomewhere);
    top->Expand(true);
    // Top and the 40 levels below it make 41 rows.
    EXPECT_EQ(41, Tree->TotalVisCount());
}

// The focus goes to the next sibling, failing that to the previous one, and failing that to the
// parent, unless the parent is the root, in which case no item is focused. The first top-level
// item has a child in all cases, so "only one" also shows that the focus does not go to a child
// that is deleted along with it.
TEST_F(TreeTest, DeletingTheFocusedItemHandsTheFocusOn)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> TopLevel;
        int Deleted;           // index among the top level, or -1 for the child of the first
        const char* NewFocus;  // nullptr: none
    } cases[] = {
        {"first of two", {"A", "B"}, 0, "B"},
        {"second of two", {"A", "B"}, 1, "A"},
        {"only one", {"A"}, 0, nullptr},
        {"a child", {"A"}, -1, "A"},
    };
    for (const Case& k : cases) {
        Tree->Items()->Clear();
        std::vector<TOxTreeItem*> top;
        for (const auto& t : k.TopLevel)
            top.push_back(Add(nullptr, t));
        TOxTreeItem* child = Add(top[0], "child");
        TOxTreeItem* victim = k.Deleted < 0 ? child : top[std::size_t(k.Deleted)];
        Tree->SetMultiSelect(false);
        Tree->SetItemFocused(victim);
        Tree->Items()->DeleteItem(victim);
        TOxTreeItem* focused = Tree->ItemFocused();
        if (k.NewFocus) {
            // This one is an ASSERT because the lines after it dereference the item.
            ASSERT_NE(nullptr, focused) << k.Name;
            EXPECT_EQ(k.NewFocus, focused->Text()) << k.Name;
            EXPECT_TRUE(focused->Focused()) << k.Name;
            EXPECT_TRUE(focused->Selected()) << k.Name << ": single selection follows the focus";
            EXPECT_EQ(focused, Tree->SelectedItem()) << k.Name;
        } else {
            EXPECT_EQ(nullptr, focused) << k.Name;
            EXPECT_EQ(nullptr, Tree->SelectedItem()) << k.Name;
        }
    }
}

TEST_F(TreeTest, FocusHandlerThatDeletesTheItemLeftBehindWhileItIsDeleted)
{
    // The application drops the item the focus leaves; here the focus leaves it because it is
    // being deleted (a folder with a focused child, in the second case).
    for (bool child : {false, true}) {
        // The handlers of the previous round hold references to variables local to that round.
        // They must go before Clear, which deletes items and would otherwise call them.
        Tree->OnItemFocused = nullptr;
        Tree->OnItemDeletion = nullptr;
        Tree->Items()->Clear();
        TOxTreeItem* first = Add(nullptr, "First");
        TOxTreeItem* folder = Add(nullptr, "Folder");
        TOxTreeItem* inner = Add(folder, "Inner");
        Tree->SetItemFocused(child ? inner : folder);
        TOxTreeItem* previous = Tree->ItemFocused();
        Tree->OnItemFocused = [&](TCustomOxTree* Sender) {
            TOxTreeItem* gone = previous;
            // The new focus is stored before the old item is deleted. Deleting can move the focus
            // and enter this handler again, and the nested call must not find the item that is
            // already on its way out.
            previous = Sender->ItemFocused();
            if (gone && gone != previous)
                Sender->Items()->DeleteItem(gone);
        };
        std::vector<std::string> deleted;
        Tree->OnItemDeletion = [&](TCustomOxTree*, TOxTreeItem* Item) { deleted.push_back(Item->Text()); };
        Tree->Items()->DeleteItem(folder);
        // With Inner focused, its deletion moves the focus to Folder and the handler asks for
        // Inner to be deleted again; the same then happens to Folder when the focus reaches First.
        // The list shows that each item is still reported just once, children first.
        EXPECT_EQ((std::vector<std::string>{"Inner", "Folder"}), deleted) << child;
        EXPECT_EQ(1, Tree->Items()->Count()) << child;
        EXPECT_EQ(first, Tree->ItemFocused()) << child;
        EXPECT_EQ((std::vector<std::string>{"First"}), RowTexts()) << child;
    }
}

TEST_F(TreeTest, DeletionRaisesEventsDeepestFirstWhileAttached)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(a, "B");
    Add(b, "B1");
    Add(a, "C");
    Add(nullptr, "D");
    a->Expand(true);
    Tree->SetItemFocused(b);
    std::vector<std::string> events;
    Tree->OnItemDeletion = [&](TCustomOxTree*, TOxTreeItem* item) {
        // During the event the item must still be found in its parent's list, so a handler can ask
        // for its position, parent and siblings.
        EXPECT_GE(item->ParentItem()->IndexOfChild(item), 0) << item->Text() << " already detached";
        events.push_back("delete " + item->Text());
    };
    Tree->OnItemFocused = [&](TCustomOxTree* sender) {
        // The focus event can arrive with no item focused, as happens here between A and D, so a
        // handler must test for null.
        events.push_back("focus " + (sender->ItemFocused() ? sender->ItemFocused()->Text() : "-"));
    };
    Tree->Items()->DeleteItem(a);
    // B hands the focus to A and not to its sibling C, which is about to go as well. When A's turn
    // comes, the focus is first cleared and then set to D. In both cases the focus events come
    // before the deletion event of the item that loses the focus.
    EXPECT_EQ((std::vector<std::string>{"delete B1", "focus A", "delete B", "delete C", "focus -", "focus D",
                                        "delete A"}),
              events);
    EXPECT_EQ(1, Tree->Items()->Count());
    EXPECT_EQ((std::vector<std::string>{"D"}), RowTexts());
    EXPECT_EQ(1, Tree->TotalVisCount());
}

TEST_F(TreeTest, DeletingAChildDirectlyKeepsRowsAndCountRight)
{
    TOxTreeItem* a = Add(nullptr, "A");
    Add(a, "B");
    Add(a, "C");
    Add(nullptr, "D");
    a->SetExpanded(true);
    ASSERT_EQ(4, Tree->TotalVisCount());
    // The children go while their parent stays expanded, so both the cached rows and the item
    // count have to drop by two.
    a->DeleteChildren();
    EXPECT_EQ(2, Tree->TotalVisCount());
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), RowTexts());
    EXPECT_EQ(2, Tree->Items()->Count());
}

TEST_F(TreeTest, ExpandEventsAndVetoes)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(a, "B");
    Add(b, "B1");
    TOxTreeItem* c = Add(a, "C");
    Add(c, "C1");
    std::vector<std::string> events;
    std::string refused;
    Tree->OnItemExpanding = [&](TCustomOxTree*, TOxTreeItem* item, bool& can) {
        events.push_back("expanding " + item->Text());
        if (item->Text() == refused)
            can = false;
    };
    Tree->OnItemExpand = [&](TCustomOxTree*, TOxTreeItem* item) { events.push_back("expand " + item->Text()); };

    refused = "B";
    a->Expand(true);
    // The veto on B stops only B: there is no "expand B" and its child B1 is not asked, but the
    // walk goes on with C. Items without children, such as C1, raise both events too.
    EXPECT_EQ((std::vector<std::string>{"expanding A", "expand A", "expanding B", "expanding C", "expand C",
                                        "expanding C1", "expand C1"}),
              events);
    EXPECT_FALSE(b->Expanded());
    EXPECT_TRUE(c->Expanded());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "C1"}), RowTexts());

    events.clear();
    // Expand raises its events even on an item that is already expanded, whereas SetExpanded does
    // nothing when the value stays the same.
    a->Expand(false);
    EXPECT_EQ((std::vector<std::string>{"expanding A", "expand A"}), events) << "raised again when expanded";
    events.clear();
    a->SetExpanded(true);
    EXPECT_TRUE(events.empty());

    refused = "A";
    a->Collapse(false);
    events.clear();
    a->SetExpanded(true);
    EXPECT_EQ((std::vector<std::string>{"expanding A"}), events);
    EXPECT_FALSE(a->Expanded());
    // The vetoed path must release its update lock just as the successful one does, and A stays
    // collapsed.
    EXPECT_FALSE(Tree->IsUpdating());
    EXPECT_EQ((std::vector<std::string>{"A"}), RowTexts());
}

TEST_F(TreeTest, CollapseAllAndExpandAll)
{
    TOxTreeItem* a = Add(nullptr, "A");
    Add(Add(a, "B"), "B1");
    Add(Add(nullptr, "C"), "C1");
    Tree->ExpandAll();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "B1", "C", "C1"}), RowTexts());
    EXPECT_EQ(5, Tree->TotalVisCount());
    Tree->CollapseAll();
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), RowTexts());
    // The rows would read A, C even if only the top level had been collapsed; this checks that the
    // nested B was collapsed too.
    EXPECT_FALSE(a->Child(0)->Expanded());
}

// ExpandAll lists the visible order in its own walk; whatever path it takes (every item
// expanded, a veto, a handler that adds an item), the order, the visible indexes and the
// levels behind the content width equal what a rebuild from scratch gives.
TEST_F(TreeTest, ExpandAllOrderEqualsARebuild)
{
    Tree->SetShowLines(true);
    for (const std::string& refused : {std::string(), std::string("F1"), std::string("grow")}) {
        SCOPED_TRACE(refused.empty() ? "all expanded" : refused);
        Tree->Items()->Clear();
        TOxTreeItem* f1 = Add(nullptr, "F1");
        TOxTreeItem* deep = f1;
        for (int level = 0; level < 5; ++level)
            deep = Add(deep, "a much longer text at level " + std::to_string(level + 2));
        Add(Add(Add(nullptr, "F2"), "R"), "S");
        Add(nullptr, "F3");
        TOxTreeItem* grow = Add(nullptr, "grow");
        Add(grow, "child");
        Tree->OnItemExpanding = [&](TCustomOxTree*, TOxTreeItem* Item, bool& Can) {
            if (refused == "F1" && Item->Text() == "F1")
                Can = false;
            // The test for a single child makes the handler add just one item, even if it is
            // called for this item again.
            if (refused == "grow" && Item->Text() == "grow" && Item->ChildCount() == 1)
                Add(Item, "added while expanding");
        };
        Tree->ExpandAll();
        Tree->OnItemExpanding = nullptr;
        const std::vector<TOxTreeItem*> order = Tree->VisibleOrder();
        // An impossible width is set first, so the value read afterwards can only come from the
        // new calculation. The same is done again after the rebuild.
        Tree->ContentWidth = -1;
        Tree->RecalcContentWidth();
        const std::int32_t width = Tree->ContentWidth;

        // Discards the order that ExpandAll listed, so the next VisibleOrder call has to build it
        // from the items. The earlier result was copied into a vector of its own and is not
        // affected.
        Tree->VisibleOrderChanged();
        EXPECT_EQ(order, Tree->VisibleOrder());
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(std::int32_t(i), order[i]->VisibleIndex()) << order[i]->Text();
        Tree->ContentWidth = -1;
        Tree->RecalcContentWidth();
        EXPECT_EQ(width, Tree->ContentWidth);
        // F1 with five levels below it makes 6 rows, F2, R and S make 3, F3 makes 1, and grow with
        // its child makes 2, so 12 in all. The veto on F1 hides its five descendants, leaving 7;
        // the added item makes 13.
        EXPECT_EQ(refused == "F1" ? 7u : refused == "grow" ? 13u : 12u, order.size());
    }
}

TEST_F(TreeTest, MakeVisibleAndEnsureVisible)
{
    TOxTreeItem* parent = nullptr;
    for (int i = 0; i < 30; ++i)
        parent = Add(nullptr, "T" + std::to_string(i));
    TOxTreeItem* deep = Add(Add(parent, "P"), "Q");
    // The loop leaves T29 as the parent, so P and Q follow it as rows 30 and 31. To show Q, both
    // T29 and P have to be expanded, which brings the total to 32.
    Tree->EnsureVisible(deep);
    EXPECT_TRUE(deep->ParentsExpanded());
    EXPECT_EQ(32, Tree->TotalVisCount());
    // The item goes to the top row unless the tree ends before a page is full.
    EXPECT_EQ(31, deep->VisibleIndex());
    EXPECT_EQ(31, Tree->TopIndex());
    EXPECT_EQ(deep, Tree->VisibleRows()[0]);
}

TEST_F(TreeTest, StateRules)
{
    TOxTreeItem* a = Add(nullptr, "A");
    TOxTreeItem* b = Add(nullptr, "B");
    std::vector<TItemChangeMode> changes;
    Tree->OnItemChange = [&](TCustomOxTree*, TOxTreeItem*, TItemChangeMode mode) { changes.push_back(mode); };
    Tree->SetMultiSelect(false);
    a->SetSelected(true);
    EXPECT_FALSE(a->Selected()) << "only the focus selects without MultiSelect";
    // A change event is raised although the selection was refused, so a handler must read the
    // item's state and not conclude it from the event.
    EXPECT_EQ((std::vector<TItemChangeMode>{icmState}), changes);
    a->SetBold(true);
    a->SetState(8, true);
    // States 0 and 16 lie outside the range that SetState takes and are ignored without an
    // exception; the resulting set holds only bold and state 8.
    a->SetState(0, true);
    a->SetState(16, true);
    EXPECT_EQ(StateBit(isBold) | StateBit(8), a->State());
    EXPECT_FALSE(a->IsState(16));
    a->SetText("A2");
    EXPECT_EQ(icmText, changes.back());

    b->SetFocused(true);
    EXPECT_EQ(b, Tree->ItemFocused());
    a->SetFocused(false);
    EXPECT_EQ(nullptr, Tree->ItemFocused()) << "any item's Focused := false removes the focus";
}

TEST_F(TreeTest, AssignCopiesTheSubtree)
{
    TOxTreeItem* src = Add(nullptr, "S");
    src->ColumnText().Add("c1");
    src->SetImageIndex(3);
    src->SetMarked(true);
    for (const char* t : {"x", "y", "z"})
        Add(Add(src, t), std::string(t) + "1");
    TOxTreeItem* dst = Add(nullptr, "D");
    Add(dst, "old");
    const std::int32_t before = Tree->Items()->Count();
    dst->Assign(*src);
    EXPECT_EQ("S", dst->Text());
    EXPECT_EQ(1, dst->ColumnText().Count());
    EXPECT_EQ(3, dst->ImageIndex());
    EXPECT_TRUE(dst->Marked());
    EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), ChildTexts(dst));
    EXPECT_EQ("z1", dst->Child(2)->Child(0)->Text());
    EXPECT_EQ(dst->RootItem(), dst->Child(2)->Child(0)->RootItem());
    // Before the copy there are nine items: S with six below it, and D with "old". Assign replaces
    // D's children, so "old" goes and the six descendants of S arrive; D itself is overwritten in
    // place and not counted again.
    EXPECT_EQ(before - 1 + 6, Tree->Items()->Count());
    dst->DeleteChildren();
    EXPECT_EQ(before - 1, Tree->Items()->Count());
    EXPECT_THROW(src->Assign(*src->Child(0)), EOxTreeError) << "the source would be freed";
    // An ancestor's copy would hold the item itself, and so a copy of that copy, without end.
    const std::int32_t count = Tree->Items()->Count();
    EXPECT_THROW(src->Child(0)->Child(0)->Assign(*src), EOxTreeError);
    EXPECT_THROW(src->Assign(*Tree->Items()->RootItem()), EOxTreeError);
    // The refusal comes before anything is changed: the count is the same and the children of x
    // are still there.
    EXPECT_EQ(count, Tree->Items()->Count());
    EXPECT_EQ((std::vector<std::string>{"x1"}), ChildTexts(src->Child(0)));
    EXPECT_THROW(src->Assign(*Tree->Items()), EConvertAssignError);
}

TEST_F(TreeTest, WalksStopEarlyAndShareIndexes)
{
    TOxTreeItem* a = Add(nullptr, "A");
    Add(a, "A1");
    Add(Add(nullptr, "B"), "B1");
    Add(nullptr, "C");
    a->SetExpanded(true);
    struct Seen
    {
        std::vector<std::pair<std::string, int>> Items;
        int StopAfter = 1000;
    };
    // The callback captures nothing and keeps its results behind the data pointer. Setting cont to
    // false ends the walk after the current item.
    auto proc = [](TOxTreeItem* item, std::int32_t index, bool& cont, void* data, TCustomOxTree*) {
        auto* seen = static_cast<Seen*>(data);
        seen->Items.emplace_back(item->Text(), index);
        if (int(seen->Items.size()) >= seen->StopAfter)
            cont = false;
    };
    using V = std::vector<std::pair<std::string, int>>;
    Seen forward;
    Tree->Items()->Iterate(true, proc, &forward);
    // B is collapsed, so B1 is left out and C gets index 3; in the walk over all items B1 takes 3
    // and C moves to 4. The backward walks give each item the same index as the forward ones and
    // merely count down.
    EXPECT_EQ((V{{"A", 0}, {"A1", 1}, {"B", 2}, {"C", 3}}), forward.Items);
    Seen all;
    Tree->Items()->Iterate(false, proc, &all);
    EXPECT_EQ((V{{"A", 0}, {"A1", 1}, {"B", 2}, {"B1", 3}, {"C", 4}}), all.Items);
    Seen backward;
    Tree->Items()->IterateBackward(true, proc, &backward);
    EXPECT_EQ((V{{"C", 3}, {"B", 2}, {"A1", 1}, {"A", 0}}), backward.Items);
    Seen allBackward;
    Tree->Items()->IterateBackward(false, proc, &allBackward);
    EXPECT_EQ((V{{"C", 4}, {"B1", 3}, {"B", 2}, {"A1", 1}, {"A", 0}}), allBackward.Items);
    for (bool visibleOnly : {true, false}) {
        Seen first{{}, 1};
        Tree->Items()->Iterate(visibleOnly, proc, &first);
        EXPECT_EQ((V{{"A", 0}}), first.Items);
        Seen last{{}, 1};
        Tree->Items()->IterateBackward(visibleOnly, proc, &last);
        EXPECT_EQ(1u, last.Items.size());
    }
    EXPECT_EQ(nullptr, Tree->Items()->GetVisItem(-1));
    // The number of visible rows is one past the last valid index. Out-of-range lookups return
    // null, and an item hidden in a collapsed parent, like B1 here, has index -1.
    EXPECT_EQ(nullptr, Tree->Items()->GetVisItem(Tree->TotalVisCount()));
    EXPECT_EQ("C", Tree->Items()->GetVisItem(3)->Text());
    EXPECT_EQ(-1, Tree->Items()->GetVisIndex(Tree->Items()->RootItem()->Child(1)->Child(0)));
    EXPECT_EQ(-1, Tree->Items()->GetVisIndex(nullptr));
}

TEST(OxTreeItemsFree, CollectionWithoutTree)
{
    // Without a tree the collection must work out visibility from the items themselves: B has no
    // row until A is expanded and then takes row 1. Deleting A takes B along.
    TOxTreeItems items(nullptr);
    TOxTreeItem* a = items.AddItem(nullptr);
    a->SetText("A");
    items.AddItem(a)->SetText("B");
    EXPECT_EQ(2, items.Count());
    EXPECT_EQ(a, items.GetVisItem(0));
    EXPECT_EQ(nullptr, items.GetVisItem(1));
    a->Expand(false);
    EXPECT_EQ(1, items.GetVisIndex(a->Child(0)));
    items.DeleteItem(a);
    EXPECT_EQ(0, items.Count());
}

TEST_F(TreeTest, DataStreamOfOneItemIs97Bytes)
{
    Add(nullptr, "A");
    TMemoryStream s;
    Tree->Items()->WriteData(s);
    ASSERT_EQ(97, s.Size());
    // The fixed block is 12 + 20 + 4 = 36 bytes. A record is a 4-byte text length, the text, this
    // block, a 4-byte count of column texts and a 4-byte count of children: 48 bytes for the root
    // with no text and 49 for "A", together 97.
    const std::string block =
        std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12) + std::string(20, '\0') +
        std::string("\x01\x01\x00\x00", 4);
    std::string root = std::string(4, '\0') + block + std::string(4, '\0') + std::string("\x01\x00\x00\x00", 4);
    root[4] = '\x80';
    // The literal is split before the A because a hex escape takes in all hex digits that follow,
    // and A is one of them. The explicit lengths keep the zero bytes.
    const std::string item = std::string("\x01\x00\x00\x00" "A", 5) + block + std::string(8, '\0');
    EXPECT_EQ(root + item, Bytes(s));
    EXPECT_EQ(48u, root.size());
}

TEST_F(TreeTest, DataStreamRoundTrip)
{
    TOxTreeItem* a = Add(nullptr, "Folder");
    a->ColumnText().Add("one");
    a->ColumnText().Add("");
    a->ForceButtons = true;
    a->Color = clRed;
    a->RowBkColor = clBtnFace;
    a->ParentColors = false;
    a->ParentStyle = false;
    a->SetStateImageIndex(1);
    a->SetImageIndex(0);
    TOxTreeItem* b = Add(a, "Record");
    b->SetBold(true);
    a->SetExpanded(true);
    Tree->SetItemFocused(b);
    TMemoryStream s;
    Tree->Items()->WriteData(s);
    EXPECT_EQ(b, Tree->ItemFocused()) << "the focus comes back after writing";

    TOxTree other;
    // Writing leaves the position at the end, so it has to be set back before the other tree can
    // read.
    s.SetPosition(0);
    other.Items()->ReadData(s);
    ASSERT_EQ(2, other.Items()->Count());
    TOxTreeItem* ra = other.Items()->RootItem()->Child(0);
    EXPECT_EQ("Folder", ra->Text());
    EXPECT_EQ(2, ra->ColumnText().Count());
    EXPECT_EQ("one", ra->ColumnText().Strings(0));
    EXPECT_TRUE(ra->ForceButtons);
    EXPECT_EQ(clRed, ra->Color);
    EXPECT_EQ(clBtnFace, ra->RowBkColor);
    EXPECT_FALSE(ra->ParentColors);
    EXPECT_FALSE(ra->ParentStyle);
    EXPECT_EQ(0, ra->ImageIndex());
    EXPECT_EQ(1, ra->StateImageIndex());
    EXPECT_TRUE(ra->Expanded());
    TOxTreeItem* rb = ra->Child(0);
    EXPECT_TRUE(rb->Bold());
    EXPECT_FALSE(rb->Focused());
    EXPECT_FALSE(rb->Selected());
    EXPECT_EQ(nullptr, other.ItemFocused());
    EXPECT_EQ(2, other.TotalVisCount());

    TMemoryStream again;
    other.Items()->WriteData(again);
    std::string first = Bytes(s);
    // Record is the last item written and has neither column texts nor children, so the stream
    // ends with its 36-byte block and two 4-byte counts. Going back 44 bytes from the end reaches
    // the first byte of that block, where two bits are cleared; the rest must match byte for byte.
    first[std::size_t(s.Size()) - 4 - 4 - 36] &= ~0x06; // the reader drops focus and selection
    EXPECT_EQ(first, Bytes(again));
}

TEST_F(TreeTest, DataReaderRefusesTruncatedAndHostileInput)
{
    TOxTreeItem* a = Add(nullptr, "A");
    a->ColumnText().Add("col");
    Add(a, "B");
    TMemoryStream full;
    Tree->Items()->WriteData(full);
    const std::string bytes = Bytes(full);
    // The stream is cut at each length short of the full one, so the end falls inside every field
    // in turn. Each cut is read into a new tree, and the update lock must be released although the
    // reader throws.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), std::int32_t(cut));
        s.SetPosition(0);
        TOxTree other;
        EXPECT_THROW(other.Items()->ReadData(s), EReadError) << "cut at " << cut;
        EXPECT_FALSE(other.IsUpdating());
    }
    struct Hostile
    {
        const char* Name;
        std::int32_t Length;
    } hostile[] = {{"negative text length", -1}, {"huge text length", 0x7FFFFFF0}};
    for (const Hostile& h : hostile) {
        TMemoryStream s;
        // The length is the very first field read, that of the root's text. A negative or huge
        // value with only three bytes behind it must end as a read error and not as an attempt to
        // reserve that much memory.
        s.WriteBuffer(&h.Length, 4);
        s.WriteBuffer("abc", 3);
        s.SetPosition(0);
        EXPECT_THROW(Tree->Items()->ReadData(s), EReadError) << h.Name;
        EXPECT_FALSE(Tree->IsUpdating()) << h.Name;
    }
    // A child count the stream cannot back ends at the first missing record.
    std::string claim = bytes.substr(0, 48);
    // The first 48 bytes are the root's record, whose last four hold the child count. It now
    // claims 2147483647 children with no record following.
    claim.replace(44, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    TMemoryStream s;
    s.WriteBuffer(claim.data(), std::int32_t(claim.size()));
    s.SetPosition(0);
    EXPECT_THROW(Tree->Items()->ReadData(s), EReadError);
}

TEST_F(TreeTest, DeeplyNestedStreamNeedsNoRecursion)
{
    constexpr int Depth = 100000;
    // Each 48-byte record has no text and no column texts and announces one child, so the records
    // form a single chain that breaks off where the next child's record is expected.
    std::string record = std::string(4, '\0') + std::string(36, '\0') + std::string(4, '\0') +
                         std::string("\x01\x00\x00\x00", 4);
    TMemoryStream s;
    for (int i = 0; i < Depth; ++i)
        s.WriteBuffer(record.data(), std::int32_t(record.size()));
    s.SetPosition(0);
    EXPECT_THROW(Tree->Items()->ReadData(s), EReadError);
    // The first record belongs to the root, which is not counted. The other 99999 are complete
    // items, and the one started before its record was found missing brings the count to 100000.
    EXPECT_EQ(Depth, Tree->Items()->Count()) << "the item whose record broke off stays as read so far";
    // Freeing the chain must not recurse per level any more than reading it does.
    Tree->Items()->Clear();
    EXPECT_EQ(0, Tree->Items()->Count());
}

TEST_F(TreeTest, FormFileStoresDataOnlyWithItems)
{
    std::string bytes;
    // An empty collection does not write the property at all; with one item the property holds the
    // same 97 bytes that WriteData produces.
    EXPECT_FALSE(WriteBinaryProperty(*Tree->Items(), "Data", bytes));
    Add(nullptr, "A");
    ASSERT_TRUE(WriteBinaryProperty(*Tree->Items(), "Data", bytes));
    EXPECT_EQ(97u, bytes.size());
    TOxTree other;
    EXPECT_TRUE(ReadBinaryProperty(*other.Items(), "Data", bytes));
    EXPECT_EQ("A", other.Items()->RootItem()->Child(0)->Text());
}

TEST_F(TreeTest, SaveAsTextIndentsByLevel)
{
    TOxTreeItem* a = Add(nullptr, "A");
    Add(a, "B");
    Add(nullptr, "C");
    TMemoryStream s;
    Tree->SaveAsText(s);
    // The indent is one space per level below the top: A at level 1 has none, B at level 2 has
    // one.
    EXPECT_EQ("A\r\n B\r\nC\r\n", Bytes(s)) << "collapsed items are written too";
}

TEST_F(TreeTest, DeepChainsExpandAndClearWithoutRecursion)
{
    constexpr int Depth = 50000;
    // The lock spans the building of the chain, so the tree does not refresh for each of the 50000
    // items. It has to be released before the expansion and the row checks.
    Tree->SetIsUpdating(true);
    TOxTreeItem* parent = nullptr;
    for (int i = 0; i < Depth; ++i)
        parent = Tree->Items()->AddItem(parent);
    Tree->SetIsUpdating(false);
    Tree->ExpandAll();
    EXPECT_EQ(Depth, Tree->TotalVisCount());
    EXPECT_EQ(Depth, parent->Level());
    // Levels count from 1 for top-level items and visible indexes from 0, so the deepest item has
    // level 50000 and row 49999.
    EXPECT_EQ(Depth - 1, parent->VisibleIndex());
    // Row 50000 does not exist. The position is limited to what the tree can show, which leaves
    // the deepest item in the last of the visible rows.
    Tree->SetTopIndex(Depth);
    EXPECT_EQ(parent, Tree->VisibleRows()[Tree->VisibleRows().Count() - 1]);
    Tree->CollapseAll();
    EXPECT_EQ(1, Tree->TotalVisCount());
    Tree->Items()->Clear();
    EXPECT_EQ(0, Tree->Items()->Count());
}

TEST_F(TreeTest, NewItemsHaveRoomForTheColumnTextsButNoTexts)
{
    for (int i = 0; i < 4; ++i)
        Tree->HeaderSections().AddSection();
    Tree->SetShowColumns(true);
    TOxTreeItem* item = Tree->Items()->AddItem(nullptr);
    EXPECT_EQ(0, item->ColumnText().Count());
    // Adding the sections and the item has invalidated areas already; the record is emptied so
    // that what follows can only come from the new column text.
    Tree->Invalidated.clear();
    item->ColumnText().Add("second column");
    EXPECT_FALSE(Tree->Invalidated.empty()) << "the list still tells the item of its changes";
    EXPECT_EQ(1, item->ColumnText().Count());
}
