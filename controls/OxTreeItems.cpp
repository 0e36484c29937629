/*
 * Adds, deletes, copies and walks the items below a hidden root, and keeps the flat list of
 * visible items that turns a row index into an item and back. Changes to the collection run under
 * a tree lock and only set flags on the owner, which acts on them later. Lookups by visible index
 * use the tree's cached order when there is an owner and walk the items when there is none. That
 * order is rebuilt on the first request after it became invalid, and the rebuild writes each
 * visible item's position into the item.
 */
#include "controls/OxTree.h"
#include "controls/OxTreeItemPool.h"

#include <memory>
#include <vector>

namespace {

// Pre-order from the root, which is not reported; Report(item, index, level) returns false
// to stop. Explicit
// frames keep deep trees off the call stack; a child count is taken once per item.
template <class Proc>
void WalkForward(TOxTreeItem* Root, bool VisibleOnly, Proc&& Report)
{
    struct Frame
    {
        TOxTreeItem* Item;
        std::int32_t Next;
        // Report must not remove children of an item still on the stack, as this count is not read
        // again.
        std::int32_t Count;
    };
    std::vector<Frame> stack;
    std::int32_t index = -1;
    // With VisibleOnly a collapsed root leaves the stack empty, so nothing is reported.
    if (!VisibleOnly || Root->Expanded())
        stack.push_back({Root, 0, Root->ChildCount()});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Count) {
            stack.pop_back();
            continue;
        }
        // Next is advanced before the push below, which may move the frames and leave f dangling.
        TOxTreeItem* item = f.Item->Child(f.Next++);
        // The stack holds the root and each ancestor of the item, so its size is the level: 1 for
        // the root's children, 2 for theirs.
        if (!Report(item, ++index, static_cast<std::int32_t>(stack.size())))
            return;
        // Expanded is asked after Report, so a callback that expands or collapses the item decides
        // whether its children follow.
        if (!VisibleOnly || item->Expanded())
            stack.push_back({item, 0, item->ChildCount()});
    }
}

// Reverse pre-order; indexes count down from Start, the root takes the last one unreported.
template <class Proc>
void WalkBackward(TOxTreeItem* Root, bool VisibleOnly, std::int32_t Start, Proc&& Report)
{
    struct Frame
    {
        TOxTreeItem* Item;
        std::int32_t Next;
    };
    std::vector<Frame> stack;
    std::int32_t index = Start;
    auto enter = [&](TOxTreeItem* item) {
        // Children are taken from last to first; -1 marks an item with nothing to enter, which is
        // then reported on the next pass.
        stack.push_back({item, (!VisibleOnly || item->Expanded()) ? item->ChildCount() - 1 : -1});
    };
    enter(Root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= 0) {
            // The argument is evaluated first, so the decrement is stored before the push can move
            // the frames.
            enter(f.Item->Child(f.Next--));
            continue;
        }
        TOxTreeItem* item = f.Item;
        stack.pop_back();
        // With Start 3 and three items, the last gets 2, the first 0 and the root -1.
        --index;
        if (index >= 0 && item != Root && !Report(item, index))
            return;
    }
}

} // namespace

TOxTreeItems::TOxTreeItems(TCustomOxTree* Owner)
    : FOwner(Owner), FPoolId(TOxTreeItemPool::Open()), FRootItem(std::make_unique<TOxTreeItem>(Owner))
{
    FRootItem->FCollection = this;
    FRootItem->FParentItem = nullptr;
    // The root must count as expanded, or every walk over visible items would end at once.
    FRootItem->FState = StateBit(isExpanded);
}

TOxTreeItems::~TOxTreeItems()
{
    // The tree is going away: its lock is taken for good, so no refresh runs.
    if (FOwner)
        FOwner->SetIsUpdating(true);
    // Children go before the pool is closed, so their slots are already back. If an item from this
    // pool now lives in another tree, Close only marks the pool and that item's deletion drops it.
    FRootItem->DeleteChildren();
    TOxTreeItemPool::Close(FPoolId);
}

TOxTreeItem* TOxTreeItems::CreateItem(TCustomOxTree* Owner)
{
    return TOxTreeItemPool::New(FPoolId, Owner);
}

TOxTreeItem* TOxTreeItems::AddItem(TOxTreeItem* Parent)
{
    TOxTreeLock lock(FOwner);
    // Owned here until the parent has it, so an exception on the way frees the item and returns
    // its slot.
    std::unique_ptr<TOxTreeItem> item(CreateItem(FOwner));
    item->FCollection = this;
    if (FOwner)
        item->ReserveColumnTexts(FOwner->SectionCount() - 1);
    TOxTreeItem* const parent = Parent ? Parent : FRootItem.get();
    item->FParentItem = parent;
    parent->AddChild(item.get());
    TOxTreeItem* const added = item.release();
    ++FCount;
    if (FOwner) {
        // Rows and count change only if the new item can be seen: below a collapsed parent or
        // ancestor both flags stay as they were.
        if (parent->Expanded() && parent->ParentsExpanded()) {
            FOwner->RowsDirty = true;
            FOwner->CountDirty = true;
        }
        FOwner->UpdatePending = true;
    }
    lock.Release();
    return added;
}

void TOxTreeItems::DeleteItem(TOxTreeItem* Item)
{
    if (!Item || Item == FRootItem.get())
        return;
    TOxTreeLock lock(FOwner);
    // Read first, because Item must not be touched once DeleteChild has run.
    TOxTreeItem* const parent = Item->FParentItem;
    parent->DeleteChild(Item);
    if (FOwner) {
        if (parent->ParentsExpanded() && parent->Expanded()) {
            FOwner->RowsDirty = true;
            FOwner->RepaintAll = true;
            FOwner->CountDirty = true;
        }
        FOwner->UpdatePending = true;
    }
    lock.Release();
}

void TOxTreeItems::Clear()
{
    TOxTreeLock lock(FOwner);
    FRootItem->DeleteChildren();
    OwnerRefreshAll();
    lock.Release();
}

void TOxTreeItems::DefineProperties(TFiler& Filer)
{
    TPersistent::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        "Data", [this](TStream& Stream) { ReadData(Stream); }, [this](TStream& Stream) { WriteData(Stream); },
        FCount > 0);
}

void TOxTreeItems::Assign(const TPersistent& ASource)
{
    const auto* from = dynamic_cast<const TOxTreeItems*>(&ASource);
    if (!from) {
        TPersistent::Assign(ASource);
        return;
    }
    const TOxTreeItems& Source = *from;
    if (&Source == this)
        return;
    TOxTreeLock lock(FOwner);
    FRootItem->Assign(*Source.FRootItem);
    // The total is taken over from the source; the copied items are not counted here.
    FCount = Source.FCount;
    OwnerRefreshAll();
    lock.Release();
}

// Clear and Assign call this with the lock still held, so the flags are in place when it is
// released.
void TOxTreeItems::OwnerRefreshAll()
{
    if (FOwner) {
        FOwner->ContentWidth = -1;
        FOwner->CountDirty = true;
        FOwner->RowsDirty = true;
        FOwner->RepaintAll = true;
        FOwner->UpdatePending = true;
    }
}

std::int32_t TOxTreeItems::VisibleTotal() const
{
    if (FOwner)
        return FOwner->TotalVisCount();
    std::int32_t n = 0;
    WalkForward(FRootItem.get(), true, [&](TOxTreeItem*, std::int32_t, std::int32_t) {
        ++n;
        return true;
    });
    return n;
}

TOxTreeItem* TOxTreeItems::GetVisItem(std::int32_t Index) const
{
    if (Index < 0 || Index >= VisibleTotal())
        return nullptr;
    if (FOwner) {
        // The count and the order are separate caches, so the index is checked against the list's
        // own size too.
        const auto& order = FOwner->VisibleOrder();
        return Index < static_cast<std::int32_t>(order.size()) ? order[std::size_t(Index)] : nullptr;
    }
    TOxTreeItem* found = nullptr;
    WalkForward(FRootItem.get(), true, [&](TOxTreeItem* item, std::int32_t i, std::int32_t) {
        if (i == Index)
            found = item;
        return found == nullptr;
    });
    return found;
}

std::int32_t TOxTreeItems::GetVisIndex(const TOxTreeItem* Item) const
{
    if (!Item)
        return -1;
    if (FOwner) {
        // Must come before FVisPos is read, since a rebuild here rewrites the positions.
        const auto& order = FOwner->VisibleOrder();
        const std::int32_t pos = Item->FVisPos;
        // A rebuild does not reset items that are no longer visible. One hidden by a collapse may
        // still say 5 while order[5] is another item, so the slot must hold Item itself, otherwise
        // the result is -1.
        return pos >= 0 && pos < static_cast<std::int32_t>(order.size()) && order[std::size_t(pos)] == Item ? pos
                                                                                                        : -1;
    }
    std::int32_t found = -1;
    WalkForward(FRootItem.get(), true, [&](TOxTreeItem* item, std::int32_t i, std::int32_t) {
        if (item == Item)
            found = i;
        return found < 0;
    });
    return found;
}

void TOxTreeItems::Iterate(bool VisibleOnly, TIterateProc IterateProc, void* IterateData) const
{
    WalkForward(FRootItem.get(), VisibleOnly, [&](TOxTreeItem* item, std::int32_t index, std::int32_t) {
        // Starts true, so a callback that leaves it alone goes on to the next item.
        bool cont = true;
        IterateProc(item, index, cont, IterateData, FOwner);
        return cont;
    });
}

void TOxTreeItems::IterateBackward(bool VisibleOnly, TIterateProc IterateProc, void* IterateData) const
{
    // The start must equal the number of items the walk will report, or the indexes would not
    // match those of the forward walk.
    const std::int32_t start = VisibleOnly ? VisibleTotal() : FCount;
    WalkBackward(FRootItem.get(), VisibleOnly, start, [&](TOxTreeItem* item, std::int32_t index) {
        bool cont = true;
        IterateProc(item, index, cont, IterateData, FOwner);
        return cont;
    });
}

void TOxTreeItems::ForEach(bool VisibleOnly,
                           const std::function<bool(TOxTreeItem* Item, std::int32_t Index)>& Proc) const
{
    WalkForward(FRootItem.get(), VisibleOnly,
                [&](TOxTreeItem* item, std::int32_t index, std::int32_t) { return Proc(item, index); });
}

void TOxTreeItems::ForEachBackward(bool VisibleOnly,
                                   const std::function<bool(TOxTreeItem* Item, std::int32_t Index)>& Proc) const
{
    WalkBackward(FRootItem.get(), VisibleOnly, VisibleOnly ? VisibleTotal() : FCount, Proc);
}

void TOxTreeItems::ForEachWithLevel(
    bool VisibleOnly, const std::function<bool(TOxTreeItem* Item, std::int32_t Index, std::int32_t Level)>& Proc) const
{
    WalkForward(FRootItem.get(), VisibleOnly, Proc);
}

// Makes the same walk as WalkForward over visible items, with prefetching. Afterwards
// FVisOrder[i]->FVisPos is i, and FVisLevels[i] is that item's level. For an expanded A with child
// B, followed by C, the order is A, B, C, with positions 0, 1, 2 and levels 1, 2, 1.
void TCustomOxTree::BuildVisibleOrder() const
{
    ++FVisOrderStamp;
    FVisOrder.clear();
    FVisLevels.clear();
    // Room for every item at once: growing by doubling copies and faults in the arrays again.
    FVisOrder.reserve(std::size_t(FItems->Count()));
    FVisLevels.reserve(std::size_t(FItems->Count()));
    struct Frame
    {
        TOxTreeItem* Item;
        std::int32_t Next;
        std::int32_t Count;
    };
    TOxTreeItem* root = FItems->RootItem();
    std::vector<Frame> stack;
    if (root->Expanded())
        stack.push_back({root, 0, root->ChildCount()});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Count) {
            stack.pop_back();
            continue;
        }
        // Asks for a child some steps ahead while f is still valid; the push below may move it.
        TOxTreeItem::PrefetchChild(f.Item, f.Next + TOxTreeItem::PrefetchAhead, f.Count);
        TOxTreeItem* item = f.Item->Child(f.Next++);
        item->FVisPos = static_cast<std::int32_t>(FVisOrder.size());
        FVisOrder.push_back(item);
        FVisLevels.push_back(static_cast<std::int32_t>(stack.size()));
        if (item->Expanded() && item->HasChildren()) {
            TOxTreeItem::PrefetchFirstChildren(item, item->ChildCount());
            stack.push_back({item, 0, item->ChildCount()});
        }
    }
    // Set last: if an allocation throws earlier, the order stays invalid and the next request
    // builds it afresh.
    FVisOrderValid = true;
}

// The reference is to the cache itself, so its contents change with the next rebuild; callers
// should not keep it across changes to the tree.
const std::vector<TOxTreeItem*>& TCustomOxTree::VisibleOrder() const
{
    if (!FVisOrderValid)
        BuildVisibleOrder();
    return FVisOrder;
}
