// Rows on screen, vertical and horizontal position, the scroll bars, resizing and the
// geometry queries (row rectangles and hit tests).

#include "controls/OxTree.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The platform's scroll information (range nMin..nMax, page nPage) on a Qt bar, whose
// maximum is the last position the thumb can take.
void SetScrollInfo(QScrollBar* Bar, std::int32_t Max, std::int32_t Page, std::int32_t Pos)
{
    const QSignalBlocker block(Bar);
    const std::int32_t last = Page > 0 ? Max - Page + 1 : Max;
    Bar->setRange(0, std::max(0, last));
    Bar->setPageStep(std::max(1, Page));
    Bar->setSingleStep(1);
    Bar->setValue(Pos);
    Bar->setEnabled(last > 0);
}

} // namespace

std::int32_t TCustomOxTree::ClientWidth() const
{
    return viewport()->width();
}

std::int32_t TCustomOxTree::ClientHeight() const
{
    return viewport()->height();
}

std::int32_t TCustomOxTree::CountVisible() const
{
    return static_cast<std::int32_t>(VisibleOrder().size());
}

std::int32_t TCustomOxTree::PageRows() const
{
    const std::int32_t h = ClientHeight() - (ShowColumns() ? HeaderHeight() : 0);
    std::int32_t rows = h / FLineHeight;
    if (h % FLineHeight > 0)
        ++rows;
    return rows;
}

void TCustomOxTree::RebuildRows(std::int32_t NewTop)
{
    if (NewTop < 0 || (NewTop > 0 && NewTop >= FItems->Count()))
        NewTop = 0;
    const std::int32_t pageRows = PageRows();
    if (pageRows > FTotalVisCount)
        NewTop = 0;
    // The rows are a slice of the visible order: no walk from the first item.
    const auto& order = VisibleOrder();
    // A start past the last visible item (the rows on screen were collapsed or deleted from
    // above) would show no row at all, however many items there are: the last page instead.
    const auto visible = static_cast<std::int32_t>(order.size());
    if (NewTop > 0 && NewTop >= visible)
        NewTop = std::clamp(visible - pageRows + 1, 0, std::max(0, visible - 1));
    FTopIndex = NewTop;
    if (FTopIndex == 0 && FItems->Count() == 0) {
        FBottomIndex = 0;
        return;
    }
    FVisibleRows.Clear();
    for (std::size_t i = std::size_t(FTopIndex); i < order.size(); ++i) {
        FVisibleRows.Add(order[i]);
        if (FVisibleRows.Count() == pageRows)
            break;
    }
    FBottomIndex = FTopIndex + FVisibleRows.Count();
}

void TCustomOxTree::SetTopIndex(std::int32_t Value)
{
    // Only a scroll that is the whole refresh may move pixels: anything else waiting for the
    // refresh counts on the rows being repainted. The plan ends with this call.
    const bool alone = FUpdateCount == 0 && !FInEndUpdate && !UpdatePending;
    struct TPlanEnd
    {
        TRowScroll& Plan;
        ~TPlanEnd() { Plan.Pending = false; }
    } planEnd{FRowScroll};
    TOxTreeItem* const hot = FHotItem;
    TOxTreeLock lock(this);
    FHotItem = nullptr;
    if (FReading) {
        FTopIndex = Value;
    } else {
        const std::int32_t last = FTotalVisCount - PageRows() + 1;
        if (Value > last)
            Value = last;
        if (Value < 0)
            Value = 0;
        if (Value != FTopIndex) {
            UpdatePending = true;
            RowsDirty = true;
            if (!alone || !PlanRowScroll(Value, hot))
                RepaintAll = true;
            RebuildRows(Value);
        } else if (hot) {
            // The rows stay where they are, and the one that was hot still shows the look.
            hot->RedrawItem(true);
        }
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(FTopIndex);
    }
    lock.Release();
}

void TCustomOxTree::SetLeftPosition(std::int32_t Value)
{
    TOxTreeLock lock(this);
    if (FReading) {
        FLeftPosition = Value;
    } else {
        const std::int32_t cw = ClientWidth();
        if (Value > ContentWidth - cw)
            Value = ContentWidth - cw + 1;
        if (Value < 0)
            Value = 0;
        if (Value != FLeftPosition) {
            FLeftPosition = Value;
            PlaceHeader();
            RepaintAll = true;
            UpdatePending = true;
        }
        if (horizontalScrollBar()->value() != FLeftPosition) {
            const QSignalBlocker block(horizontalScrollBar());
            horizontalScrollBar()->setValue(FLeftPosition);
        }
    }
    lock.Release();
}

void TCustomOxTree::EnsureVisible(TOxTreeItem* Item)
{
    if (!Item || FVisibleRows.IndexOf(Item) >= 0)
        return;
    if (!Item->ParentsExpanded())
        Item->MakeVisible();
    TOxTreeLock lock(this);
    RebuildRows(Item->VisibleIndex());
    // Near the end of the order the item leaves fewer rows than were on screen: the band of
    // the new rows does not cover the old ones.
    RepaintAll = true;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::RecalcContentWidth()
{
    const auto& order = VisibleOrder();
    const std::int32_t image = FShowImages && FImages ? FImages->Width() : 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::int32_t w = TextWidth(order[i]->Text()) + 8 + image;
        if (FShowLines)
            w += FVisLevels[i] * 15 + 1;
        if (w > ContentWidth)
            ContentWidth = w;
    }
}

void TCustomOxTree::UpdateScrollBars()
{
    // Each bar's appearance changes the other's room. The states settle within a few rounds;
    // the bound only guards against a layout that would flip them for ever.
    for (int round = 0; round < 8; ++round) {
        bool changed = UpdateHScrollBar();
        if (!changed)
            changed = UpdateVScrollBar();
        if (!changed)
            break;
    }
}

bool TCustomOxTree::UpdateHScrollBar()
{
    const bool was = FHScrollShown;
    std::int32_t w;
    if (ShowColumns()) {
        w = ColumnsExtent();
        ContentWidth = w;
    } else {
        w = ContentWidth;
    }
    if (w < 0)
        w = 0;
    const std::int32_t cw = ClientWidth();
    FHScrollShown = cw < w;
    if (!FHScrollShown) {
        w = 0;
        // The content fits again (a wider window, a hidden or deleted column): the header
        // goes back to the content's left edge with the rows.
        if (FLeftPosition != 0) {
            FLeftPosition = 0;
            PlaceHeader();
            RepaintAll = true;
        }
    } else if (FLeftPosition > w - cw + 1) {
        // The content got narrower (a column, a collapsed or shortened text): a position past
        // its end would show none of it. The header scrolls with the content.
        FLeftPosition = w - cw + 1;
        PlaceHeader();
        RepaintAll = true;
    }
    if (FHScrollShown != was)
        setHorizontalScrollBarPolicy(FHScrollShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    SetScrollInfo(horizontalScrollBar(), w, FHScrollShown ? ClientWidth() : 1, FLeftPosition);
    horizontalScrollBar()->setSingleStep(4);
    return FHScrollShown != was;
}

bool TCustomOxTree::UpdateVScrollBar()
{
    const bool was = FVScrollShown;
    const std::int32_t h = ClientHeight() - (ShowColumns() ? HeaderHeight() : 0);
    FVScrollShown = h / FLineHeight <= FTotalVisCount - 1 || FTopIndex > 0;
    if (FVScrollShown != was)
        setVerticalScrollBarPolicy(FVScrollShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    std::int32_t max = FTotalVisCount - 1;
    std::int32_t page = PageRows() - 1;
    if (!FVScrollShown) {
        max = 0;
        page = 1;
    }
    SetScrollInfo(verticalScrollBar(), max, page, FTopIndex);
    return FVScrollShown != was;
}

void TCustomOxTree::InvalidateTree()
{
    if (FIsUpdating) {
        UpdatePending = true;
        return;
    }
    if (FRowScroll.Pending) {
        if (ScrollRowPixels()) {
            Update();
            return;
        }
        RepaintAll = true;
    }
    const std::int32_t top = ShowColumns() ? HeaderHeight() : 0;
    if (RepaintAll || (FVerticalLines && ShowColumns())) {
        InvalidateClientRect({0, top, ClientWidth(), ClientHeight()});
        RepaintAll = false;
    } else {
        InvalidateClientRect({0, top, ClientWidth(), top + FVisibleRows.Count() * FLineHeight});
    }
    Update();
}

void TCustomOxTree::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // The scroll bars' own appearance resizes the client area: that starts no refresh.
    if (FReading || FUpdatingScrollBars || FDestroying)
        return;
    Resizing();
}

void TCustomOxTree::Resizing()
{
    if (OnResize)
        OnResize(this);
    TOxTreeLock lock(this);
    CountDirty = true;
    RepaintAll = true;
    RowsDirty = true;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::GetRowRect(std::int32_t Row, TRect& R) const
{
    if (Row < 0 || Row >= FVisibleRows.Count()) {
        R = {};
        return;
    }
    const std::int32_t t = ShowColumns() ? HeaderHeight() : 0;
    R = {0, t + Row * FLineHeight, ClientWidth(), t + (Row + 1) * FLineHeight - 1};
}

TOxTreeItem* TCustomOxTree::GetItemAtY(std::int32_t Y) const
{
    if (ShowColumns())
        Y -= HeaderHeight();
    // Above the first row (over the header) is no row: the division alone would round a point
    // less than a row above it to row 0.
    if (Y < 0)
        return nullptr;
    const std::int32_t r = Y / FLineHeight;
    if (r < 0 || r >= FVisibleRows.Count())
        return nullptr;
    return static_cast<TOxTreeItem*>(FVisibleRows.Get(r));
}

TOxTreeItem* TCustomOxTree::GetItemAt(std::int32_t X, std::int32_t Y, std::int32_t& SectionIndex,
                                      TItemPart& ItemPart) const
{
    TOxTreeItem* item = GetItemAtY(Y);
    ItemPart = ipOther;
    if (!item)
        return nullptr;
    const std::int32_t x = X + FLeftPosition;
    if (ShowColumns()) {
        const TOxHeaderSections& sections = FHeader->Sections();
        for (std::int32_t i = 0; i < sections.Count(); ++i) {
            const TOxHeaderSection* s = sections.Item(i);
            if (!s || !(s->Left() <= x && x < s->Right()))
                continue;
            SectionIndex = i;
            if (i != FMainTreeColumn) {
                ItemPart = ipColumn;
                return item;
            }
            break;
        }
    }
    if (item->TextLeft <= x && x <= item->TextRight) {
        ItemPart = ipText;
        return item;
    }
    ItemPart = ipOther;
    std::int32_t c = item->TextLeft - 5;
    if (item->ImageDrawn) {
        c = item->TextLeft - 5 - (FImages ? FImages->Width() : 0);
        if (c <= x && x < item->TextLeft - 5) {
            ItemPart = ipPicture;
            return item;
        }
    }
    if (FShowButtons && (item->HasChildren() || item->ForceButtons))
        ItemPart = c - 15 <= x && x < c ? ipButton : ipOther;
    return item;
}

void TCustomOxTree::CollapseAll()
{
    // One refresh for the whole pass instead of one per top-level item.
    TOxTreeLock lock(this);
    TOxTreeItem* root = FItems->RootItem();
    const std::int32_t n = root->ChildCount();
    for (std::int32_t i = 0; i < n && i < root->ChildCount(); ++i)
        root->Child(i)->Collapse(true);
    lock.Release();
}

void TCustomOxTree::ExpandAll()
{
    TOxTreeLock lock(this);
    TOxTreeItem* root = FItems->RootItem();
    const std::int32_t n = root->ChildCount();
    // The walk lists the visible order as it goes; the refresh then needs no second pass.
    TOxTreeOrderWalk walk{this, {}, {}};
    walk.Order.reserve(std::size_t(FItems->Count()));
    walk.Levels.reserve(std::size_t(FItems->Count()));
    const std::uint64_t stamp = FVisOrderStamp;
    for (std::int32_t i = 0; i < n && i < root->ChildCount(); ++i)
        root->Child(i)->ExpandCollapse(true, true, &walk);
    // Every item expanded and nothing else changed or rebuilt the order meanwhile.
    if (walk.Complete && stamp == FVisOrderStamp && n == root->ChildCount() && root->Expanded() &&
        walk.Order.size() == std::size_t(FItems->Count())) {
        FVisOrder.swap(walk.Order);
        FVisLevels.swap(walk.Levels);
        FVisOrderValid = true;
        ++FVisOrderStamp; // an ExpandAll running around this one builds its own order again
    }
    lock.Release();
}

void TCustomOxTree::ScrollBarAction(QScrollBar* Bar, int Action, bool Vertical)
{
    int code;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        // The thumb dragged by the mouse tracks; the wheel moves the bar like a thumb release.
        code = Bar->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION;
        break;
    default:
        return;
    }
    if (Vertical)
        VScrollCommand(code, Bar->sliderPosition());
    else
        HScrollCommand(code, Bar->sliderPosition());
    // The bar shows the position the setters settled on, not the one Qt computed; without
    // ScrollTracking the thumb follows the mouse until it is released.
    if (code == SB_THUMBTRACK && !FScrollTracking)
        return;
    Bar->setSliderPosition(Vertical ? FTopIndex : FLeftPosition);
}

void TCustomOxTree::VScrollCommand(int Code, int Pos)
{
    if (FInplaceEditor)
        EndEdit(false);
    std::int32_t top;
    switch (Code) {
    case SB_LINEUP:
        top = FTopIndex - 1;
        break;
    case SB_LINEDOWN:
        top = FTopIndex + 1;
        break;
    case SB_PAGEUP:
        top = FTopIndex - (PageRows() - 1);
        break;
    case SB_PAGEDOWN:
        top = FTopIndex + (PageRows() - 1);
        break;
    case SB_THUMBPOSITION:
        top = Pos;
        break;
    case SB_THUMBTRACK:
        if (!FScrollTracking)
            return;
        top = Pos;
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = FTotalVisCount;
        break;
    default:
        return;
    }
    SetTopIndex(top);
}

void TCustomOxTree::HScrollCommand(int Code, int Pos)
{
    if (FInplaceEditor)
        EndEdit(false);
    std::int32_t left;
    switch (Code) {
    case SB_LINEUP:
        left = FLeftPosition - 4;
        break;
    case SB_LINEDOWN:
        left = FLeftPosition + 4;
        break;
    case SB_PAGEUP:
        left = FLeftPosition - ClientWidth() / 2;
        break;
    case SB_PAGEDOWN:
        left = FLeftPosition + ClientWidth() / 2;
        break;
    case SB_THUMBPOSITION:
        left = Pos;
        break;
    case SB_THUMBTRACK:
        if (!FScrollTracking)
            return;
        left = Pos;
        break;
    case SB_TOP:
        left = 0;
        break;
    case SB_BOTTOM:
        left = ContentWidth;
        break;
    default:
        return;
    }
    SetLeftPosition(left);
}
