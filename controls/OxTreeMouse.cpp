// The mouse: presses, releases and double clicks with the selection they make, the second
// click that starts in-place editing, moves (drag start, hot tracking) and leaving the control.
//
// The handlers follow the platform's messages: each does the tree's own part and hands on to
// MouseDown, MouseMove or MouseUp, which raise the events. LeftButtonDown is set by a left press
// and cleared by its release or when a drag starts.

#include "controls/OxTree.h"

#include <QCursor>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr double kDragStartDistance = 5.0;
constexpr int kHintDelay = 1000;

TPoint EventPos(const QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    return {p.x(), p.y()};
}

TShiftState EventShift(const QMouseEvent* Event)
{
    return ShiftStateFromQt(Event->modifiers(), Event->buttons());
}

bool CanTakeFocus(const QWidget* Widget)
{
    return Widget->isEnabled() && Widget->isVisible() && (Widget->focusPolicy() & Qt::ClickFocus) != 0;
}

} // namespace

// The viewport's mouse events arrive here in client coordinates; the frame's never do (see
// event()).
void TCustomOxTree::mousePressEvent(QMouseEvent* Event)
{
    const TPoint p = EventPos(Event);
    switch (Event->button()) {
    case Qt::LeftButton:
        WMLButtonDown(p, EventShift(Event));
        break;
    case Qt::RightButton:
        WMRButtonDown(p, EventShift(Event));
        break;
    case Qt::MiddleButton:
        MouseDown(mbMiddle, EventShift(Event), p.X, p.Y);
        break;
    default:
        Event->ignore();
        break;
    }
}

void TCustomOxTree::mouseReleaseEvent(QMouseEvent* Event)
{
    const TPoint p = EventPos(Event);
    switch (Event->button()) {
    case Qt::LeftButton:
        WMLButtonUp(p, EventShift(Event));
        break;
    case Qt::RightButton:
        MouseUp(mbRight, EventShift(Event), p.X, p.Y);
        break;
    case Qt::MiddleButton:
        MouseUp(mbMiddle, EventShift(Event), p.X, p.Y);
        break;
    default:
        Event->ignore();
        break;
    }
}

// Qt delivers the second press of a double click as this event alone, as the platform does.
void TCustomOxTree::mouseDoubleClickEvent(QMouseEvent* Event)
{
    const TPoint p = EventPos(Event);
    if (Event->button() == Qt::LeftButton)
        WMLButtonDblClk(p, EventShift(Event));
    else
        mousePressEvent(Event);
}

void TCustomOxTree::mouseMoveEvent(QMouseEvent* Event)
{
    WMMouseMove(EventPos(Event), EventShift(Event));
}

void TCustomOxTree::leaveEvent(QEvent* Event)
{
    QAbstractScrollArea::leaveEvent(Event);
    CMMouseLeave();
}

void TCustomOxTree::WMLButtonDown(TPoint P, TShiftState Shift)
{
    if (!hasFocus() && CanTakeFocus(this))
        setFocus(Qt::MouseFocusReason);
    MouseDownPos = P;
    LeftButtonDown = true;
    std::int32_t section = -1;
    TItemPart part = ipOther;
    TOxTreeItem* item = GetItemAt(P.X, P.Y, section, part);
    if (part == ipText && FDoInplaceEdit && EditArmed) {
        if (item == ClickedItem)
            EditItem(item, ShowColumns() ? FMainTreeColumn : -1);
        EditArmed = false;
    }
    FClickPending = true;
    MouseDown(mbLeft, Shift, P.X, P.Y);
}

void TCustomOxTree::WMLButtonUp(TPoint P, TShiftState Shift)
{
    LeftButtonDown = false;
    std::int32_t section = -1;
    TItemPart part = ipOther;
    TOxTreeItem* item = GetItemAt(P.X, P.Y, section, part);
    if (P == MouseDownPos && part != ipOther) {
        EditArmed = true;
        ClickPos = P;
        ClickedItem = item;
    }
    if (FClickPending) {
        FClickPending = false;
        if (viewport()->rect().contains(P.X, P.Y))
            DoClick();
    }
    MouseUp(mbLeft, Shift, P.X, P.Y);
}

void TCustomOxTree::WMLButtonDblClk(TPoint P, TShiftState Shift)
{
    std::int32_t section = -1;
    TItemPart part = ipOther;
    TOxTreeItem* item = GetItemAt(P.X, P.Y, section, part);
    if (part == ipText && FExpandOnDblClick)
        item->SetExpanded(!item->Expanded());
    if (part == ipColumn) {
        const TOxHeaderSection* s = FHeader->Sections().Item(section);
        if (s && s->Editable())
            EditItem(item, section);
    }
    struct Guard
    {
        bool& Flag;
        ~Guard() { Flag = false; }
    };
    InDblClick = true;
    Guard inDblClick{InDblClick};
    DoDblClick();
    MouseDown(mbLeft, Shift | ssDouble, P.X, P.Y);
}

void TCustomOxTree::WMRButtonDown(TPoint P, TShiftState Shift)
{
    if (CanTakeFocus(this))
        setFocus(Qt::MouseFocusReason);
    MouseDown(mbRight, Shift, P.X, P.Y);
}

void TCustomOxTree::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    // The double click's press selects nothing a second time.
    if (InDblClick)
        return;
    if (OnMouseDown && !FDestroying)
        OnMouseDown(this, Button, Shift, X, Y);
    std::int32_t section = -1;
    TItemPart part = ipOther;
    TOxTreeItem* item = GetItemAt(X, Y, section, part);
    if (part == ipButton) {
        item->SetExpanded(!item->Expanded());
        return;
    }
    if (Shift & ssLeft) {
        TOxTreeLock lock(FMultiSelect ? this : nullptr);
        PressSelect(item, part, Shift);
        lock.Release();
    } else if (Shift & ssRight) {
        // A right click inside a multiple selection keeps it, for the context menu.
        TOxTreeLock lock(FMultiSelect ? this : nullptr);
        std::int32_t selected = 0;
        if (FMultiSelect) {
            TOxList list;
            GetSelected(list);
            selected = list.Count();
        }
        if (!FMultiSelect || selected < 2)
            PressSelect(item, part, Shift);
        lock.Release();
    }
}

void TCustomOxTree::PressSelect(TOxTreeItem* Item, TItemPart Part, TShiftState Shift)
{
    if (!Item || Part == ipOther)
        return;
    const bool ctrl = (Shift & ssCtrl) != 0;
    const bool shift = (Shift & ssShift) != 0;
    if (FSelectionMode == smUsual && FMultiSelect) {
        if (!ctrl && !shift)
            DeselectAll();
        if (shift) {
            DeselectAll();
            // The anchor is one end of the range; when it is the clicked item itself, the
            // focus toggle below selects it (selecting it here would toggle it off again).
            if (FSelectedItem && FSelectedItem != Item)
                FSelectedItem->SetState(isSelected, true);
            SelectRange(Item, FSelectedItem);
        }
    }
    SetItemFocused(Item);
    if (!FMultiSelect || (!ctrl && !shift))
        FSelectedItem = Item;
}

void TCustomOxTree::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    if (OnMouseUp && !FDestroying)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomOxTree::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    if (OnMouseMove && !FDestroying)
        OnMouseMove(this, Shift, X, Y);
}

void TCustomOxTree::DoClick()
{
    if (OnClick && !FDestroying)
        OnClick(this);
}

void TCustomOxTree::DoDblClick()
{
    if (OnDblClick && !FDestroying)
        OnDblClick(this);
}

bool TCustomOxTree::PressedOnASelectedRow() const
{
    TOxTreeItem* pressed = GetItemAtY(MouseDownPos.Y);
    return pressed != nullptr && (pressed == FSelectedItem || pressed->IsState(isSelected));
}

void TCustomOxTree::WMMouseMove(TPoint P, TShiftState Shift)
{
    MouseMove(Shift, P.X, P.Y);

    // The drag carries the selected rows: from a press on any other row (on its empty part,
    // which selects nothing) it would move what the user did not take hold of.
    if (LeftButtonDown && FSelectedItem && hasFocus() && FDragAllowed &&
        std::hypot(double(P.X - MouseDownPos.X), double(P.Y - MouseDownPos.Y)) >= kDragStartDistance &&
        PressedOnASelectedRow()) {
        LeftButtonDown = false;
        BeginDrag(true);
    }

    if (FLineHintMode != shmNone && P != FHintPos) {
        if (FHideHintOnMove || GetItemAtY(FHintPos.Y) != GetItemAtY(P.Y)) {
            HideLineHint();
            FHintPos = P;
            FHintTimer = std::make_unique<TTimer>();
            FHintTimer->SetEnabled(false);
            FHintTimer->OnTimer = [this](TTimer&) { HintTimerTick(); };
            FHintTimer->SetInterval(kHintDelay);
            FHintTimer->SetEnabled(true);
        }
    }

    if (FTracking && hasFocus()) {
        TOxTreeItem* now = GetItemAtY(P.Y);
        if (now != FHotItem) {
            TOxTreeItem* old = FHotItem;
            FHotItem = now;
            if (old)
                old->RedrawItem(false);
            if (now)
                now->RedrawItem(false);
            DoHotTrack(old, now);
            Update();
        }
    }
}

void TCustomOxTree::CMMouseLeave()
{
    // Moving onto the editor's area is no leaving of the tree.
    if (InplaceEditorVisible())
        return;
    // The line hint shown over the text is no place outside the tree.
    if (FHintWindow && FHintWindow->isVisible() && FHintWindow->geometry().contains(QCursor::pos()))
        return;
    if (FHotItem) {
        TOxTreeItem* old = FHotItem;
        FHotItem = nullptr;
        old->RedrawItem(true);
        Update();
    }
    HideLineHint();
}

void TCustomOxTree::DoHotTrack(TOxTreeItem* OldItem, TOxTreeItem* NewItem)
{
    if (OnHotTrack && !FDestroying)
        OnHotTrack(this, OldItem, NewItem);
}

void TCustomOxTree::DeselectAll()
{
    TOxTreeLock lock(this);
    FItems->ForEach(false, [](TOxTreeItem* Item, std::int32_t) {
        if (Item->Selected())
            Item->SetState(isSelected, false);
        return true;
    });
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::SelectRange(TOxTreeItem* Item1, TOxTreeItem* Item2)
{
    if (!FMultiSelect || Item1 == Item2)
        return;
    TOxTreeLock lock(this);
    bool between = false;
    // A missing end makes every item an end: the walk then selects the first visible item
    // (unless it is the other end) and stops.
    FItems->ForEach(true, [&](TOxTreeItem* Item, std::int32_t) {
        const bool end = Item == Item1 || Item == Item2;
        if (end || !Item1 || !Item2) {
            if (between)
                return false;
            between = true;
        }
        if (between && !end) {
            Item->IncludeState(isSelected);
            UpdatePending = true;
        }
        return true;
    });
    lock.Release();
}
