#include "controls/OxTree.h"
#include "platform/core/Wipe.h"

#include <memory>
#include <vector>

TOxTreeItem::TOxTreeItem(TCustomOxTree* Tree) : FTree(Tree)
{
    FColumnText.OnChange = [this](TStringList*) { ColumnTextChanged(); };
}

// The delete paths free the children first; an item frees only what it holds itself.
// The text may be a secret (a record's site name, a folder's name); the column texts wipe
// themselves. Every change of the text wipes the old one first, so no byte beyond its length
// holds anything: wiping its length is enough, and an item never named costs nothing.
TOxTreeItem::~TOxTreeItem()
{
    SecureWipe(FText.data(), FText.size());
}

TOxTreeItem* TOxTreeItem::RootItem() const
{
    return FCollection ? FCollection->RootItem() : nullptr;
}

const TOxList& TOxTreeItem::Children() const
{
    static const TOxList none{};
    return FChildList ? *FChildList : none;
}

// Leaves have no list of their own: most items of a tree are leaves.
TOxList& TOxTreeItem::ChildList()
{
    if (!FChildList)
        FChildList = std::make_unique<TOxList>();
    return *FChildList;
}

TOxTreeItem* TOxTreeItem::Parent() const
{
    // Only the hidden root has no parent.
    return FParentItem && FParentItem->FParentItem ? FParentItem : nullptr;
}

std::int32_t TOxTreeItem::Level() const
{
    std::int32_t level = 0;
    for (const TOxTreeItem* p = FParentItem; p; p = p->FParentItem)
        ++level;
    return level;
}

std::int32_t TOxTreeItem::Index() const
{
    return FParentItem ? FParentItem->IndexOfChild(this) : -1;
}

std::int32_t TOxTreeItem::IndexOfChild(const TOxTreeItem* Child) const
{
    return FChildList ? FChildList->IndexOf(const_cast<TOxTreeItem*>(Child)) : -1;
}

std::int32_t TOxTreeItem::VisibleIndex() const
{
    return FCollection ? FCollection->GetVisIndex(this) : -1;
}

TOxTreeItem* TOxTreeItem::GetFirstChild() const
{
    return HasChildren() ? Child(0) : nullptr;
}

TOxTreeItem* TOxTreeItem::GetNextChild(const TOxTreeItem* Child) const
{
    const std::int32_t i = Child->Index();
    return i + 1 == ChildCount() ? nullptr : this->Child(i + 1);
}

TOxTreeItem* TOxTreeItem::GetPrevChild(const TOxTreeItem* Child) const
{
    const std::int32_t i = Child->Index();
    return i == 0 ? nullptr : this->Child(i - 1);
}

bool TOxTreeItem::ParentsExpanded() const
{
    for (const TOxTreeItem* p = Parent(); p; p = p->Parent())
        if (!p->Expanded())
            return false;
    return true;
}

bool TOxTreeItem::IsUnder(const TOxTreeItem* Item) const
{
    if (!Item)
        return false;
    for (const TOxTreeItem* p = this; p; p = p->Parent())
        if (p == Item)
            return true;
    return false;
}

// Room for Count column texts in one allocation: filled one by one, the list would grow by
// doubling and keep spare room for good. Nothing is announced: the texts stay empty.
void TOxTreeItem::ReserveColumnTexts(std::int32_t Count)
{
    if (Count <= 0 || Count > 64 || FColumnText.Count() != 0)
        return;
    static std::vector<std::unique_ptr<TStringList>> templates;
    if (templates.size() <= std::size_t(Count))
        templates.resize(std::size_t(Count) + 1);
    auto& blank = templates[std::size_t(Count)];
    if (!blank) {
        blank = std::make_unique<TStringList>();
        for (std::int32_t i = 0; i < Count; ++i)
            blank->Add(AnsiString());
    }
    auto notify = std::move(FColumnText.OnChange);
    FColumnText.OnChange = nullptr;
    FColumnText.Assign(*blank); // a copy into an empty list allocates exactly Count entries
    FColumnText.Clear();
    FColumnText.OnChange = std::move(notify);
}

void TOxTreeItem::RowRefresh()
{
    if (!FTree)
        return;
    if (FTree->IsUpdating()) {
        FTree->UpdatePending = true;
    } else {
        RedrawItem(true);
        FTree->Update();
        FTree->AccessibilityChanged();
    }
}

void TOxTreeItem::SetImageIndex(std::int32_t Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    RowRefresh();
}

void TOxTreeItem::SetStateImageIndex(std::int32_t Value)
{
    if (Value == FStateImageIndex)
        return;
    FStateImageIndex = Value;
    RowRefresh();
}

void TOxTreeItem::SetStateBits(TItemStates Value)
{
    if (((FState ^ Value) & StateBit(isExpanded)) != 0 && FTree)
        FTree->VisibleOrderChanged();
    FState = Value;
}

void TOxTreeItem::IncludeState(std::int32_t Bit)
{
    SetStateBits(static_cast<TItemStates>(FState | StateBit(Bit)));
}

void TOxTreeItem::ExcludeState(std::int32_t Bit)
{
    SetStateBits(static_cast<TItemStates>(FState & ~StateBit(Bit)));
}

void TOxTreeItem::SetText(const AnsiString& Value)
{
    SecureWipe(FText.data(), FText.size()); // its buffer takes the new text when that fits, or is freed
    FText = Value;
    if (!FTree)
        return;
    FTree->DoItemChange(this, icmText);
    if (!FTree->ShowColumns() && ParentsExpanded())
        FTree->ItemWidthChanged();
    const TSortModes mode = FTree->SortMode();
    if ((mode == smAdd || mode == smAddClick) && FTree->MainTreeColumn() == FTree->SortSection() && FParentItem)
        FParentItem->Sort(false);
    RowRefresh();
}

void TOxTreeItem::ColumnTextChanged()
{
    if (!FTree)
        return;
    const TSortModes mode = FTree->SortMode();
    if ((mode == smAdd || mode == smAddClick) && FTree->SortSection() >= 0 &&
        FTree->SortSection() < FTree->SectionCount() && FParentItem)
        FParentItem->Sort(false);
    RedrawItem(true);
    if (FTree->IsUpdating()) {
        FTree->UpdatePending = true;
    } else {
        FTree->Update();
        FTree->AccessibilityChanged(); // the row's description
    }
}

void TOxTreeItem::SetState(std::int32_t Index, bool Value)
{
    switch (Index) {
    case isFocused:
        if (FTree)
            FTree->SetItemFocused(Value ? this : nullptr);
        return;
    case isSelected:
        if (FTree && FTree->MultiSelect())
            Value ? IncludeState(Index) : ExcludeState(Index);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        Value ? IncludeState(Index) : ExcludeState(Index);
        break;
    default:
        break;
    }
    if (!FTree)
        return;
    if ((Index == isBold || Index == isItalic) && !FTree->ShowColumns() && ParentsExpanded())
        FTree->ItemWidthChanged();
    FTree->DoItemChange(this, icmState);
    RowRefresh();
}

std::int32_t TOxTreeItem::AddChild(TOxTreeItem* Child)
{
    const std::int32_t index = ChildList().Add(Child);
    if (FTree) {
        FTree->UpdatePending = true;
        FTree->VisibleOrderChanged();
    }
    return index;
}

void TOxTreeItem::RemoveChild(TOxTreeItem* Child)
{
    if (FTree) {
        const std::int32_t row = FTree->FVisibleRows.IndexOf(Child);
        if (row >= 0)
            FTree->FVisibleRows.Delete(row);
        FTree->VisibleOrderChanged();
    }
    if (FChildList)
        FChildList->Remove(Child);
    if (FCollection)
        --FCollection->FCount;
}

// One item whose children are gone: hand the focus on, forget every reference the tree
// holds to it, announce it and free it.
void TOxTreeItem::DeleteOne(TOxTreeItem* Child)
{
    TOxTreeItem* const parent = Child->FParentItem ? Child->FParentItem : this;
    if (TCustomOxTree* tree = FTree) {
        struct TDeleting
        {
            TCustomOxTree& Tree;
            TOxTreeItem* Outer;
            ~TDeleting() { Tree.FDeletingItem = Outer; }
        } deleting{*tree, tree->FDeletingItem};
        tree->FDeletingItem = Child;
        if (Child == tree->FItemFocused) {
            if (!parent->FParentItem) {
                tree->SetItemFocused(parent->GetPrevChild(Child));
                if (!tree->FItemFocused)
                    tree->SetItemFocused(parent->GetNextChild(Child));
            } else {
                tree->SetItemFocused(parent);
            }
        }
        // Ended while the item still exists: its row is redrawn.
        if (tree->FInplaceEditor)
            tree->EndEdit(true);
        tree->ForgetItem(Child);
        const std::int32_t row = tree->FVisibleRows.IndexOf(Child);
        if (row >= 0)
            tree->FVisibleRows.Delete(row);
        tree->DoItemDeletion(Child);
        tree->VisibleOrderChanged();
    }
    if (parent->FChildList)
        parent->FChildList->Remove(Child);
    if (Child->FCollection)
        --Child->FCollection->FCount;
    else if (FCollection)
        --FCollection->FCount;
    delete Child;
    if (FTree)
        FTree->UpdatePending = true;
}

namespace {

// What freeing one item reads besides the item: its texts and list, and the allocator's
// headers around them, which lie just behind it when the item was made in one go.
constexpr std::ptrdiff_t DeletionSpan = 512;

} // namespace

// Loads ahead what deleting Parent's child Index will read, while earlier siblings are being
// deleted: freeing a large tree's items one after another from cold memory waits per item.
void TOxTreeItem::PrefetchForDeletion(const TOxTreeItem* Parent, std::int32_t Index)
{
    if (!Parent->FChildList || Index >= Parent->FChildList->Count())
        return;
    const char* item = static_cast<const char*>(Parent->FChildList->Get(Index));
    for (std::ptrdiff_t at = -16; at < DeletionSpan; at += 64)
        __builtin_prefetch(item + at);
}

void TOxTreeItem::DeleteChild(TOxTreeItem* Child)
{
    // An item whose deletion is under way (a handler of its events asks again) is left to it.
    if (!Child || (FTree && Child == FTree->FDeletingItem))
        return;
    TOxTreeLock lock(FTree);
    const TOxTreeItem* root = RootItem();
    const bool wasVisible = FTree && root && root->Expanded() && Child->ParentsExpanded();
    // Deepest first, first child first; an explicit stack keeps deep trees off the call stack.
    std::vector<TOxTreeItem*> pending{Child};
    while (!pending.empty()) {
        TOxTreeItem* top = pending.back();
        if (top->HasChildren()) {
            pending.push_back(top->Child(0));
            continue;
        }
        pending.pop_back();
        if (TOxTreeItem* parent = top->FParentItem)
            PrefetchForDeletion(parent, PrefetchAhead);
        DeleteOne(top);
    }
    if (FTree) {
        FTree->UpdatePending = true;
        // The rows and the count must follow a visible deletion even when no caller marks them.
        if (wasVisible) {
            FTree->CountDirty = true;
            FTree->RowsDirty = true;
            FTree->RepaintAll = true;
        }
    }
    lock.Release();
}

void TOxTreeItem::DeleteChildren()
{
    while (HasChildren())
        DeleteChild(Child(0));
}

void TOxTreeItem::MoveTo(TOxTreeItem* NewParent)
{
    if (NewParent == this)
        return;
    const TOxTreeItem* target = NewParent ? NewParent : RootItem();
    MoveToIns(NewParent, target->ChildCount());
}

void TOxTreeItem::MoveToIns(TOxTreeItem* NewParent, std::int32_t Index)
{
    if (NewParent == this)
        return;
    TOxTreeItem* const target = NewParent ? NewParent : RootItem();
    if (target == this)
        return;
    if (target->IsUnder(this))
        throw EOxTreeError("Can't move Item to one of its subitems.");
    const std::int32_t old = FParentItem->IndexOfChild(this);
    std::int32_t index = Index;
    if (FParentItem == target && old >= 0 && old < index)
        --index;
    // Checked before the item leaves its parent, so that a bad position loses nothing.
    const std::int32_t limit = target->ChildCount() - (FParentItem == target && old >= 0 ? 1 : 0);
    if (index < 0 || index > limit)
        throw EListError("List index out of bounds.");
    // Room in the new list before the item leaves the old one: without memory for it the item
    // stays where it was, rather than in neither list. Within one list a slot is always free.
    if (FParentItem != target) {
        TOxList& list = target->ChildList();
        if (list.Count() == list.Capacity())
            list.SetCapacity(list.Capacity() + OxGrowthStep(list.Capacity()));
    }
    TOxTreeLock lock(FTree);
    FParentItem->RemoveChild(this);
    target->ChildList().Insert(index, this);
    FParentItem = target;
    if (FCollection)
        ++FCollection->FCount;
    if (FTree) {
        FTree->VisibleOrderChanged();
        FTree->CountDirty = true;
        FTree->RowsDirty = true;
        // A move under a collapsed item leaves fewer rows: the band they cover no longer
        // reaches the last row drawn before.
        FTree->RepaintAll = true;
        FTree->UpdatePending = true;
    }
    lock.Release();
}

void TOxTreeItem::ExchangeChildren(std::int32_t Index1, std::int32_t Index2)
{
    TOxList& list = ChildList();
    void* a = list.Get(Index1);
    void* b = list.Get(Index2);
    list.Put(Index1, b);
    list.Put(Index2, a);
    if (FTree)
        FTree->VisibleOrderChanged();
}

// The first half of Expand/Collapse for one item: the veto, then the lock and the state.
// Proceed tells whether the item took the lock (and its children are to be visited). With
// a Walk the expanded item is listed at its place in the visible order, at Level.
void TOxTreeItem::ExpandOne(bool Expanding, bool& Proceed, TOxTreeOrderWalk* Walk, std::int32_t Level)
{
    bool canProcess = true;
    if (FTree) {
        if (Expanding)
            FTree->DoItemExpanding(this, canProcess);
        else
            FTree->DoItemCollapsing(this, canProcess);
    }
    Proceed = canProcess;
    if (!canProcess) {
        if (Walk)
            Walk->Complete = false;
        return;
    }
    if (FTree) {
        FTree->SetIsUpdating(true);
        FTree->CountDirty = true;
    }
    if (Walk && FTree == Walk->Tree && Expanding) {
        // The walk's own change: the order is stale, but the walk lists it itself.
        FState = static_cast<TItemStates>(FState | StateBit(isExpanded));
        FTree->FVisOrderValid = false;
        FVisPos = static_cast<std::int32_t>(Walk->Order.size());
        Walk->Order.push_back(this);
        Walk->Levels.push_back(Level);
    } else {
        if (Walk)
            Walk->Complete = false;
        Expanding ? IncludeState(isExpanded) : ExcludeState(isExpanded);
    }
    if (!FTree)
        return;
    try {
        if (Expanding)
            FTree->DoItemExpand(this);
        else
            FTree->DoItemCollapse(this);
    } catch (...) {
        FTree->ReleaseAfterException();
        throw;
    }
}

void TOxTreeItem::ExpandFinish(bool Expanding)
{
    if (!FTree)
        return;
    // Climbing to the root for every item of a deep subtree would cost its depth squared.
    if (FTree->ContentWidth != -1 && !FTree->ShowColumns() && ParentsExpanded())
        FTree->ContentWidth = -1;
    FTree->RowsDirty = true;
    if (!Expanding)
        FTree->RepaintAll = true;
    FTree->UpdatePending = true;
    FTree->SetIsUpdating(false);
}

void TOxTreeItem::ExpandCollapse(bool Expanding, bool Recursive, TOxTreeOrderWalk* Walk)
{
    struct Frame
    {
        TOxTreeItem* Item;
        std::int32_t Next;
    };
    // Each item expanded holds a lock until its subtree is done, and the catch below releases
    // one per frame: a frame's room is taken before its item locks, so that no allocation
    // can fail between the two.
    std::vector<Frame> stack;
    stack.reserve(16);
    bool proceed = false;
    const std::int32_t level = Walk ? Level() : 0;
    ExpandOne(Expanding, proceed, Walk, level);
    if (!proceed)
        return;
    // Pre-order with one lock per expanded item, released after its subtree; an explicit
    // stack keeps deep trees off the call stack.
    if (Recursive)
        PrefetchFirstChildren(this, ChildCount());
    stack.push_back({this, 0});
    try {
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (Recursive && f.Next < f.Item->ChildCount()) {
                PrefetchChild(f.Item, f.Next + PrefetchAhead, f.Item->ChildCount());
                TOxTreeItem* child = f.Item->Child(f.Next++);
                if (stack.size() == stack.capacity())
                    stack.reserve(2 * stack.capacity());
                child->ExpandOne(Expanding, proceed, Walk, level + static_cast<std::int32_t>(stack.size()));
                if (proceed) {
                    if (Recursive)
                        PrefetchFirstChildren(child, child->ChildCount());
                    stack.push_back({child, 0});
                }
                continue;
            }
            TOxTreeItem* done = f.Item;
            stack.pop_back();
            done->ExpandFinish(Expanding);
        }
    } catch (...) {
        if (FTree)
            for (std::size_t i = 0; i < stack.size(); ++i)
                FTree->ReleaseAfterException();
        throw;
    }
}

void TOxTreeItem::Expand(bool Recursive)
{
    ExpandCollapse(true, Recursive);
}

void TOxTreeItem::Collapse(bool Recursive)
{
    ExpandCollapse(false, Recursive);
}

void TOxTreeItem::SetExpanded(bool Value)
{
    if (Value == Expanded())
        return;
    TOxTreeLock lock(FTree);
    Value ? Expand(false) : Collapse(false);
    if (FTree) {
        FTree->CountDirty = true;
        FTree->RowsDirty = true;
        FTree->UpdatePending = true;
    }
    lock.Release();
}

void TOxTreeItem::MakeVisible()
{
    TOxTreeLock lock(FTree);
    const TOxTreeItem* root = RootItem();
    for (TOxTreeItem* p = FParentItem; p && p != root; p = p->FParentItem)
        p->Expand(false);
    if (FTree) {
        FTree->RowsDirty = true;
        FTree->CountDirty = true;
        FTree->UpdatePending = true;
    }
    lock.Release();
}

void TOxTreeItem::RedrawItem(bool DoCheck)
{
    if (!FTree)
        return;
    TRect r;
    FTree->GetRowRect(FTree->FVisibleRows.IndexOf(this), r);
    r.Bottom += 1;
    if (DoCheck && r.IsEmpty())
        return;
    FTree->InvalidateClientRect(r);
}

void TOxTreeItem::CopyFields(const TOxTreeItem& Source)
{
    SecureWipe(FText.data(), FText.size());
    FText = Source.FText;
    FColumnText.Assign(Source.FColumnText);
    Data = Source.Data;
    Color = Source.Color;
    RowBkColor = Source.RowBkColor;
    SetStateBits(Source.FState);
    ParentStyle = Source.ParentStyle;
    ParentColors = Source.ParentColors;
    FImageIndex = Source.FImageIndex;
    FStateImageIndex = Source.FStateImageIndex;
}

void TOxTreeItem::Assign(const TPersistent& ASource)
{
    const auto* from = dynamic_cast<const TOxTreeItem*>(&ASource);
    if (!from) {
        TPersistent::Assign(ASource);
        return;
    }
    const TOxTreeItem& Source = *from;
    if (&Source == this)
        return;
    // Deleting the children first would free the source itself.
    if (Source.IsUnder(this) || (FParentItem == nullptr && Source.RootItem() == this))
        throw EOxTreeError("Can't assign an item from one of its subitems.");
    // A copy of an ancestor would hold this item, whose copy grows as it is made: no end.
    for (const TOxTreeItem* p = FParentItem; p; p = p->FParentItem)
        if (p == &Source)
            throw EOxTreeError("Can't assign an item to one of its subitems.");
    TOxTreeLock lock(FTree);
    DeleteChildren();
    CopyFields(Source);
    struct Frame
    {
        TOxTreeItem* Dest;
        const TOxTreeItem* Source;
        std::int32_t Next;
    };
    std::vector<Frame> stack{{this, &Source, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Source->ChildCount()) {
            stack.pop_back();
            continue;
        }
        const TOxTreeItem* src = f.Source->Child(f.Next++);
        TOxTreeItem* const dest = f.Dest;
        std::unique_ptr<TOxTreeItem> copy(FCollection ? FCollection->CreateItem(FTree) : new TOxTreeItem(FTree));
        copy->FCollection = dest->FCollection;
        copy->FParentItem = dest;
        dest->ChildList().Add(copy.get());
        TOxTreeItem* const item = copy.release();
        if (item->FCollection)
            ++item->FCollection->FCount;
        item->CopyFields(*src);
        stack.push_back({item, src, 0});
    }
    if (FTree) {
        FTree->VisibleOrderChanged();
        FTree->UpdatePending = true;
        FTree->CountDirty = true;
        FTree->RowsDirty = true;
        FTree->RepaintAll = true;
    }
    lock.Release();
}
