// The tree control as a whole: construction, properties, the update lock with its deferred
// refresh, focus and selection bookkeeping, line height, font and image-list notices.

#include "controls/OxTree.h"
#include "controls/OxTreeAccessible.h"
#include "controls/OxTreeScrollBar.h"

#include <QFocusEvent>
#include <QScrollBar>

#include <cstdlib>

// Holds back the refresh for as long as it lives. A null tree is accepted and makes the lock do
// nothing.
TOxTreeLock::TOxTreeLock(TCustomOxTree* Tree) : FTree(Tree)
{
    if (FTree)
        FTree->SetIsUpdating(true);
}

TOxTreeLock::~TOxTreeLock()
{
    // The pointer is still set only if Release was not reached, through an exception or an early
    // return. The cautious path is then taken, which marks everything dirty and lets no exception
    // out.
    if (FTree)
        FTree->ReleaseAfterException();
}

void TOxTreeLock::Release()
{
    // The pointer is cleared before the refresh starts. If the refresh throws, the destructor then
    // finds null and does not lower the count a second time.
    TCustomOxTree* tree = FTree;
    FTree = nullptr;
    if (tree)
        tree->SetIsUpdating(false);
}

TCustomOxTree::TCustomOxTree(QWidget* AOwner) : QAbstractScrollArea(AOwner)
{
    InstallOxTreeAccessibility();
    // Qt no longer clears the background before a paint event, so painting has to cover every
    // pixel of the exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this, Qt sends move events only while a mouse button is held down.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new TOxTreeScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TOxTreeScrollBar(Qt::Horizontal, this));
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int Action) { ScrollBarAction(verticalScrollBar(), Action, true); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int Action) { ScrollBarAction(horizontalScrollBar(), Action, false); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { VScrollCommand(SB_THUMBPOSITION, verticalScrollBar()->sliderPosition()); });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { HScrollCommand(SB_THUMBPOSITION, horizontalScrollBar()->sliderPosition()); });

    FItems.reset(CreateItems());
    setGeometry(100, 100, 100, 100);
    // Fills FMetrics, which TextWidth dereferences without a check, so this has to come before
    // anything that measures text.
    FontMetricsChanged();
    CreateHeaderControl();
    FFont.OnChange = [this](TFont&) { FontChanged(); };
    SetBorderStyle(bsSingle);
    FImagesLink.OnChange = [this](TImageList&) { ImagesChanged(); };
    FImagesLink.OnDestroy = [this](TImageList&) { ImagesDestroyed(); };
    FLineHeight = DefaultLineHeight();
    SetItemFocused(nullptr);
}

TCustomOxTree::~TCustomOxTree()
{
    // Set before anything is torn down: the event forwarders, EndUpdate and InvalidateClientRect
    // all return early on it.
    FDestroying = true;
    DropAccessibility();
    if (FInplaceEditor)
        EndEdit(true);
    // The items go first, while the header and the widget still exist. No event reaches the
    // handlers from here on: their owner may already be half destroyed (a window deletes its
    // child widgets after its own members). A caller that wants the deletion events clears
    // the items before destroying the tree.
    FItems.reset();
    delete FHeader;
    FHeader = nullptr;
    // FFont is a member and outlives this body. Its callback captures the tree and must not run on
    // one that is partly gone.
    FFont.OnChange = nullptr;
    // The link is part of this tree while the list is not owned by it, so the list must not keep a
    // pointer to the link.
    if (FImages)
        FImages->UnRegisterChanges(&FImagesLink);
}

TOxTreeItems* TCustomOxTree::CreateItems()
{
    return new TOxTreeItems(this);
}

void TCustomOxTree::SetItems(const TOxTreeItems& Value)
{
    // Copies the contents into the tree's own item object, which stays the same object.
    FItems->Assign(Value);
}

// Counts nested locks and refreshes when the last one goes. Two nested locks take the count to 2;
// the inner release brings it to 1 and does nothing more, the outer one brings it to 0 and runs
// EndUpdate. A call with false while the count is already 0 also runs EndUpdate.
void TCustomOxTree::SetIsUpdating(bool Value)
{
    // During a refresh both halves of a lock are ignored, so the count stays balanced and no
    // second refresh starts inside the first.
    if (FInEndUpdate)
        return;
    if (Value) {
        FIsUpdating = true;
        ++FUpdateCount;
    } else if (FUpdateCount > 0) {
        --FUpdateCount;
    }
    if (FUpdateCount == 0) {
        // Lowered before the refresh, so that code running inside it, such as ItemWidthChanged,
        // acts at once instead of putting its work off again.
        FIsUpdating = false;
        EndUpdate();
        // Comes after the refresh, when the rows and the visible count are up to date.
        AccessibilityChanged();
    }
}

// Counterpart of SetIsUpdating(false) for the lock's destructor. It runs while another exception
// may be unwinding the stack, where a second one escaping would end the program.
void TCustomOxTree::ReleaseAfterException() noexcept
{
    if (FInEndUpdate)
        return;
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount != 0)
        return;
    FIsUpdating = false;
    // What the failed operation changed is unknown: the rows, the count and the picture are
    // all brought up to date.
    UpdatePending = true;
    CountDirty = true;
    RowsDirty = true;
    RepaintAll = true;
    try {
        EndUpdate();
        AccessibilityChanged();
    } catch (...) {
        // The first exception is the one that reaches the caller.
    }
}

// Brings the derived state up to date in order of dependence: line height, content width, visible
// count, scroll bars, rows. The height comes first because the number of rows on a page depends on
// it.
void TCustomOxTree::EndUpdate()
{
    if (FDestroying)
        return;
    struct Guard
    {
        bool& Flag;
        ~Guard() { Flag = false; }
    };
    // The guard lowers the flag on every way out, exceptions included. If it stayed up,
    // SetIsUpdating would ignore all later locks.
    FInEndUpdate = true;
    Guard inEndUpdate{FInEndUpdate};
    if (FAutoLineHeight) {
        const std::int32_t h = DefaultLineHeight();
        if (h != FLineHeight) {
            RowsDirty = true;
            FLineHeight = h;
        }
    }
    // -1 marks a width that is not known, and FWidthPending one that changed under a lock. The
    // content is not measured while columns are shown.
    if ((ContentWidth == -1 || FWidthPending) && !ShowColumns())
        RecalcContentWidth();
    FWidthPending = false;
    // A lock under which nothing was flagged ends here, after the height and width checks alone.
    if (!UpdatePending)
        return;
    if (CountDirty) {
        FTotalVisCount = CountVisible();
        CountDirty = false;
    }
    // A scroll bar that comes or goes changes the room for rows, and its own resize of the
    // client area starts no refresh: the rows follow the page here.
    std::int32_t pageRows = PageRows();
    {
        FUpdatingScrollBars = true;
        Guard updating{FUpdatingScrollBars};
        UpdateScrollBars();
    }
    // If the page held 10 rows and a horizontal bar now leaves room for 9, the rows are rebuilt
    // even though nothing marked them dirty.
    if (RowsDirty || PageRows() != pageRows) {
        RebuildRows(FTopIndex);
        RowsDirty = false;
    }
    // The bars are checked once more against the rebuilt rows. The number of passes is fixed, so a
    // bar that comes and goes in turn cannot keep this running forever.
    pageRows = PageRows();
    {
        FUpdatingScrollBars = true;
        Guard updating{FUpdatingScrollBars};
        UpdateScrollBars();
    }
    if (PageRows() != pageRows)
        RebuildRows(FTopIndex);
    InvalidateTree();
    // Cleared last: if a step above throws, the update stays pending and the next EndUpdate takes
    // it up again.
    UpdatePending = false;
}

// Under a lock the change is only noted, so that many changed items cost one measurement in
// EndUpdate.
void TCustomOxTree::ItemWidthChanged()
{
    if (FIsUpdating)
        FWidthPending = true;
    else
        RecalcContentWidth();
}

// Clears the plain pointers below that refer to an item about to go; nothing else would tell them
// that it has been freed.
void TCustomOxTree::ForgetItem(TOxTreeItem* Item)
{
    if (Item == FAccessibleReport.Focus)
        FAccessibleReport.Focus = nullptr;
    if (Item == FSelectedItem)
        FSelectedItem = nullptr;
    if (Item == FHotItem)
        FHotItem = nullptr;
    // Not asked for, but a freed item must not be redrawn or compared with later.
    if (Item == FDropTarget)
        FDropTarget = nullptr;
    if (Item == ClickedItem) {
        ClickedItem = nullptr;
        EditArmed = false;
    }
    if (Item == FKeyOldFocused)
        FKeyOldFocused = nullptr;
    if (Item == FKeyAnchor)
        FKeyAnchor = nullptr;
    // The deletion has ended a shown editor already. What is left is an edit being ended
    // further up the stack, whose validation handler deleted the item: it writes nothing.
    if (Item == FEditedItem)
        FEditedItem = nullptr;
}

// Moves the focus and, through UpdateSelection, the selection with it. With multiple selection on,
// this toggles the row: focusing the same row twice selects it and then deselects it. Null removes
// the focus.
void TCustomOxTree::SetItemFocused(TOxTreeItem* Item)
{
    if (FItemFocused) {
        if (FIsUpdating) {
            UpdatePending = true;
        } else {
            // The state goes before the redraw, so that the old row is drawn without its focus.
            FItemFocused->ExcludeState(isFocused);
            FItemFocused->RedrawItem(true);
        }
        // Needed for the locked case, where the branch above only notes the update.
        FItemFocused->ExcludeState(isFocused);
    }
    FItemFocused = Item;
    UpdateSelection(Item);
    if (Item) {
        Item->IncludeState(isFocused);
        if (FIsUpdating)
            UpdatePending = true;
        else
            Item->RedrawItem(true);
    }
    // The handler runs after focus and selection are both in place and so sees the new state. It
    // is called even under a lock, and also when the focus is set to the same row or to null.
    DoItemFocused();
    Update();
    AccessibilityChanged();
}

// With single selection FSelectedItem is the one selected row, and null clears it. With multiple
// selection the given row is toggled, null changes nothing, and FSelectedItem is left as it was.
void TCustomOxTree::UpdateSelection(TOxTreeItem* Item)
{
    auto refresh = [this](TOxTreeItem* row) {
        if (FIsUpdating) {
            UpdatePending = true;
        } else {
            row->RedrawItem(true);
            Update();
        }
    };
    if (!FMultiSelect) {
        if (FSelectedItem) {
            // Also runs when the same row is chosen again: it is deselected here and selected
            // again below.
            FSelectedItem->ExcludeState(isSelected);
            refresh(FSelectedItem);
            FSelectedItem = nullptr;
        }
        if (Item) {
            Item->IncludeState(isSelected);
            refresh(Item);
            FSelectedItem = Item;
        }
    } else if (Item) {
        if (Item->IsState(isSelected))
            Item->ExcludeState(isSelected);
        else
            Item->IncludeState(isSelected);
        refresh(Item);
    }
}

// Turning multiple selection on keeps the row in FSelectedItem selected. If there is none,
// whatever was selected is cleared and only the focused row is selected. There is no early return
// for an unchanged value, so setting true again can reset a selection in the same way.
void TCustomOxTree::SetMultiSelect(bool Value)
{
    TOxTreeLock lock(this);
    UpdatePending = true;
    FMultiSelect = Value;
    TOxTreeItem* const focused = FItemFocused;
    if (Value) {
        if (FSelectedItem) {
            FSelectedItem->SetState(isSelected, true);
        } else {
            TOxList selected;
            // The selected rows are gathered first, so that their states change only after the
            // walk over the items has ended.
            GetSelected(selected);
            for (TOxTreeItem* item : TOxListOf<TOxTreeItem>(selected))
                item->SetState(isSelected, false);
            if (focused) {
                focused->SetState(isFocused, true);
                focused->SetState(isSelected, true);
            }
        }
    }
    lock.Release();
}

// Start with null and pass each result back in until null is returned. Every call walks from the
// first item again, so for a large selection GetSelected, with its single walk, is cheaper. The
// result is null with single selection, and also when Prev is no longer among the items.
TOxTreeItem* TCustomOxTree::GetNextSelected(TOxTreeItem* Prev)
{
    if (!FMultiSelect)
        return nullptr;
    bool passed = Prev == nullptr;
    TOxTreeItem* found = nullptr;
    FItems->ForEach(false, [&](TOxTreeItem* item, std::int32_t) {
        if (passed && item->Selected()) {
            found = item;
            return false;
        }
        // Comes after the test above, so that Prev itself is never returned.
        if (item == Prev)
            passed = true;
        return true;
    });
    return found;
}

// Works in both selection modes. The rows are added to what the list already holds; it is not
// emptied first.
void TCustomOxTree::GetSelected(TOxList& List)
{
    FItems->ForEach(false, [&](TOxTreeItem* item, std::int32_t) {
        if (item->Selected())
            List.Add(item);
        return true;
    });
}

// The taller of image and font decides, with 15 as the least. Images of 16 and a font height of
// -13 give 16 + 2 = 18, or 20 with horizontal lines. A font height of -20 gives 21 + 2 = 23. The
// sign of the font height does not matter.
std::int32_t TCustomOxTree::DefaultLineHeight()
{
    std::int32_t a = FShowImages && FImages ? FImages->Height() : 0;
    if (a < 15)
        a = 15;
    const std::int32_t font = std::abs(FFont.Height());
    if (font > a)
        a = font + 1;
    return a + 2 + (FHorizontalLines ? 2 : 0);
}

// Only sets the height and the flags. The caller has to hold a lock and set UpdatePending, or
// nothing is redrawn.
void TCustomOxTree::LineHeightCheck()
{
    if (!FAutoLineHeight)
        return;
    const std::int32_t h = DefaultLineHeight();
    if (h != FLineHeight) {
        FLineHeight = h;
        RowsDirty = true;
        RepaintAll = true;
    }
}

void TCustomOxTree::SetAutoLineHeight(bool Value)
{
    if (Value == FAutoLineHeight)
        return;
    TOxTreeLock lock(this);
    // Turning it off leaves the last automatic height in place as the fixed one.
    FAutoLineHeight = Value;
    if (Value)
        FLineHeight = DefaultLineHeight();
    UpdatePending = true;
    RepaintAll = true;
    RowsDirty = true;
    lock.Release();
}

void TCustomOxTree::SetLineHeight(std::int32_t Value)
{
    // While the height is automatic a value set by hand is ignored, not kept for later.
    if (Value == FLineHeight || FAutoLineHeight)
        return;
    TOxTreeLock lock(this);
    UpdatePending = true;
    // Rows are counted by dividing by the height: it is never 0, nor negative.
    FLineHeight = Value > 0 ? Value : DefaultLineHeight();
    RowsDirty = true;
    RepaintAll = true;
    lock.Release();
}

// Has no early return for an unchanged value, so the constructor's call sets the frame whatever
// the field held before.
void TCustomOxTree::SetBorderStyle(TBorderStyle Value)
{
    FBorderStyle = Value;
    if (Value == bsSingle)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::NoFrame);
}

void TCustomOxTree::SetChangeStateImage(bool Value)
{
    if (Value == FChangeStateImage)
        return;
    TOxTreeLock lock(this);
    FChangeStateImage = Value;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetDoInplaceEdit(bool Value)
{
    FDoInplaceEdit = Value;
}

void TCustomOxTree::SetHideSelection(bool Value)
{
    if (Value == FHideSelection)
        return;
    // Stored before the focus test, so the new value counts from the next focus change even if
    // nothing is redrawn now.
    FHideSelection = Value;
    // With the input focus the selection looks the same either way.
    if (hasFocus())
        return;
    TOxTreeLock lock(this);
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetHorizontalLines(bool Value)
{
    if (Value == FHorizontalLines)
        return;
    TOxTreeLock lock(this);
    FHorizontalLines = Value;
    // The lines add 2 to the automatic height, so 18 becomes 20 when they are turned on.
    LineHeightCheck();
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetShowImages(bool Value)
{
    if (Value == FShowImages)
        return;
    TOxTreeLock lock(this);
    FShowImages = Value;
    // The image height counts towards the automatic line height only while images are shown.
    LineHeightCheck();
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetRowSelect(bool Value)
{
    TOxTreeLock lock(this);
    FRowSelect = Value;
    RepaintAll = true;
    RowsDirty = true;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetShowButtons(bool Value)
{
    if (Value == FShowButtons)
        return;
    FShowButtons = Value;
    TOxTreeLock lock(this);
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetShowRoot(bool Value)
{
    if (Value == FShowRoot)
        return;
    TOxTreeLock lock(this);
    FShowRoot = Value;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetShowLines(bool Value)
{
    if (Value == FShowLines)
        return;
    TOxTreeLock lock(this);
    FShowLines = Value;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetVerticalLines(bool Value)
{
    if (Value == FVerticalLines)
        return;
    TOxTreeLock lock(this);
    FVerticalLines = Value;
    RepaintAll = true;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetTextColor(TColor Value)
{
    if (Value == FTextColor)
        return;
    FTextColor = Value;
    TOxTreeLock lock(this);
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SetBkColor(TColor Value)
{
    if (Value == FBkColor)
        return;
    FBkColor = Value;
    TOxTreeLock lock(this);
    // The empty space below the rows takes the colour too.
    RepaintAll = true;
    UpdatePending = true;
    lock.Release();
}

// The tree refers to the list without owning it. Null is allowed and takes the images out of the
// line height.
void TCustomOxTree::SetImages(TOxImageList* Value)
{
    if (Value == FImages)
        return;
    TOxTreeLock lock(this);
    // The one link can serve the new list only after the old one has let go of it.
    if (FImages)
        FImages->UnRegisterChanges(&FImagesLink);
    FImages = Value;
    if (FImages)
        FImages->RegisterChanges(&FImagesLink);
    LineHeightCheck();
    UpdatePending = true;
    lock.Release();
}

// The list is being destroyed: drop it, as the platform's removal notice does.
void TCustomOxTree::ImagesDestroyed()
{
    if (FDestroying)
        return;
    // This still calls UnRegisterChanges on the list being destroyed, so the list has to send its
    // notice while it can take that call.
    SetImages(nullptr);
}

// Unlike LineHeightCheck it always asks for an update, because a new font or picture changes the
// rows even at the same height. The caller holds the lock.
void TCustomOxTree::AdjustLineHeightToFont()
{
    if (FAutoLineHeight) {
        const std::int32_t h = DefaultLineHeight();
        if (h != FLineHeight) {
            RowsDirty = true;
            // A font height going from -20 to -13, without images or lines, takes the rows from 23
            // to 17 and leaves old pixels below them.
            if (h < FLineHeight)
                RepaintAll = true; // the rows shrink and uncover space
            FLineHeight = h;
        }
    }
    UpdatePending = true;
}

void TCustomOxTree::ImagesChanged()
{
    // A notice raised while painting is dropped, since a refresh from there would ask for the next
    // paint.
    if (FInPaint)
        return;
    TOxTreeLock lock(this);
    AdjustLineHeightToFont();
    lock.Release();
}

void TCustomOxTree::FontChanged()
{
    if (FInPaint)
        return;
    TOxTreeLock lock(this);
    FParentFont = false;
    FontMetricsChanged();
    if (FHeader)
        FHeader->Font().Assign(FFont);
    AdjustLineHeightToFont();
    lock.Release();
}

void TCustomOxTree::FontMetricsChanged()
{
    const QFont font = FFont.ToQFont();
    setFont(font);
    // Font metrics in Qt stay tied to the font they were made from, so they are made anew with
    // each change.
    FMetrics.emplace(font);
}

std::int32_t TCustomOxTree::TextWidth(const AnsiString& Text) const
{
    return FMetrics->horizontalAdvance(OneLineText(AnsiToQString(Text)));
}

void TCustomOxTree::focusInEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    if (OnEnter)
        OnEnter(this);
    // Without HideSelection the selection looks the same with and without focus, so no repaint is
    // asked for here.
    if (FHideSelection)
        InvalidateClient();
    AccessibilityChanged(); // the focused row, after the tree itself
}

void TCustomOxTree::focusOutEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    if (OnExit)
        OnExit(this);
    if (FHideSelection)
        InvalidateClient();
    AccessibilityChanged();
}

void TCustomOxTree::InvalidateClientRect(const TRect& R)
{
    if (FDestroying || R.IsEmpty())
        return;
    // Only schedules the paint: Qt merges several such requests into one paint event.
    viewport()->update(ToQRect(R));
}

void TCustomOxTree::InvalidateClient()
{
    InvalidateClientRect({0, 0, ClientWidth(), ClientHeight()});
}

void TCustomOxTree::DoHeaderColumnResize(std::int32_t SectionIndex)
{
    if (FDestroying)
        return;
    if (OnHeaderColumnResize)
        OnHeaderColumnResize(this, SectionIndex);
}

void TCustomOxTree::DoHeaderColumnClick(std::int32_t SectionIndex)
{
    if (FDestroying)
        return;
    if (OnHeaderColumnClick)
        OnHeaderColumnClick(this, SectionIndex);
}

void TCustomOxTree::DoItemFocused()
{
    if (FDestroying)
        return;
    if (OnItemFocused)
        OnItemFocused(this);
}

void TCustomOxTree::DoItemChange(TOxTreeItem* Item, TItemChangeMode ItemChangeMode)
{
    if (FDestroying)
        return;
    if (OnItemChange)
        OnItemChange(this, Item, ItemChangeMode);
}

// The handler can refuse by clearing CanProcess. With no handler, or during destruction, it keeps
// the value the caller gave it.
void TCustomOxTree::DoItemExpanding(TOxTreeItem* Item, bool& CanProcess)
{
    if (FDestroying)
        return;
    if (OnItemExpanding)
        OnItemExpanding(this, Item, CanProcess);
}

void TCustomOxTree::DoItemCollapsing(TOxTreeItem* Item, bool& CanProcess)
{
    if (FDestroying)
        return;
    if (OnItemCollapsing)
        OnItemCollapsing(this, Item, CanProcess);
}

void TCustomOxTree::DoItemExpand(TOxTreeItem* Item)
{
    if (FDestroying)
        return;
    if (OnItemExpand)
        OnItemExpand(this, Item);
}

void TCustomOxTree::DoItemCollapse(TOxTreeItem* Item)
{
    if (FDestroying)
        return;
    if (OnItemCollapse)
        OnItemCollapse(this, Item);
}

void TCustomOxTree::DoItemDeletion(TOxTreeItem* Item)
{
    if (FDestroying)
        return;
    if (OnItemDeletion)
        OnItemDeletion(this, Item);
}

// Passes on the header as the sender, where the other events pass the tree.
void TCustomOxTree::DoHeaderColumnDraw(TCustomOxHeader* Sender, TOxHeaderSection* Section, const TRect& R,
                                       bool Pressed)
{
    if (FDestroying)
        return;
    if (OnHeaderColumnDraw)
        OnHeaderColumnDraw(Sender, Section, R, Pressed);
}
