// The keyboard: moving the focus with the arrow, page, Home and End keys, expanding and
// collapsing with the arrows and the keypad, selecting with Space, Shift and Ctrl, and scrolling
// the focused item into view. Keys are handled on the platform's virtual-key codes.

#include "controls/OxTree.h"

#include <QKeyEvent>

#include <algorithm>

std::uint16_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers)
{
    const bool keypad = (Modifiers & Qt::KeypadModifier) != 0;
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return static_cast<std::uint16_t>(Key); // the same codes as the letters' virtual keys
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return static_cast<std::uint16_t>(keypad ? 0x60 + (Key - Qt::Key_0) : Key);
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(VK_F1 + (Key - Qt::Key_F1));
    switch (Key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    // The keypad's operators only; the same signs elsewhere on the keyboard are other keys.
    case Qt::Key_Asterisk:
        return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : 0;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : 0;
    default:
        return 0;
    }
}

namespace {

TShiftState KeyShift(const QKeyEvent* Event)
{
    return ShiftStateFromQt(Event->modifiers(), Qt::NoButton);
}

bool NavigationKey(std::uint16_t Key)
{
    switch (Key) {
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT:
        return true;
    default:
        return false;
    }
}

} // namespace

// Tab and Backtab never arrive here: the widget lets them move the focus on. The keys the tree
// uses stay with it (inside a dialog too); the others go on to the parent after OnKeyDown
// unless its handler consumed them (Key := 0).
void TCustomOxTree::keyPressEvent(QKeyEvent* Event)
{
    std::uint16_t key = VirtualKeyFromQt(Event->key(), Event->modifiers());
    bool consumed = NavigationKey(key);
    if (key != 0) {
        KeyDown(key, KeyShift(Event));
        if (key == 0)
            consumed = true;
    }
    const QString text = Event->text();
    if (OnKeyPress && !FDestroying && text.size() == 1 && text.at(0).isPrint()) {
        if (const std::optional<AnsiString> ch = TryQStringToAnsi(text); ch && ch->size() == 1) {
            char c = (*ch)[0];
            OnKeyPress(this, c);
            if (c == 0)
                consumed = true;
        }
    }
    if (consumed)
        Event->accept();
    else
        Event->ignore();
}

void TCustomOxTree::keyReleaseEvent(QKeyEvent* Event)
{
    std::uint16_t key = VirtualKeyFromQt(Event->key(), Event->modifiers());
    if (key != 0 && OnKeyUp && !FDestroying)
        OnKeyUp(this, key, KeyShift(Event));
    Event->ignore();
}

void TCustomOxTree::DoKeyDown(std::uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown && !FDestroying)
        OnKeyDown(this, Key, Shift);
}

void TCustomOxTree::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    // One refresh for the whole key with multiple selection.
    TOxTreeLock lock(FMultiSelect ? this : nullptr);
    if ((Shift & ssCtrl) && (Shift & ssShift))
        Shift &= ~TShiftState(ssCtrl);
    TOxTreeItem* focused = FItemFocused;
    const bool expandable = focused && (focused->HasChildren() || focused->ForceButtons);
    switch (Key) {
    case VK_MULTIPLY:
        if (expandable)
            focused->Expand(true);
        break;
    case VK_ADD:
        if (expandable && !focused->Expanded())
            focused->SetExpanded(true);
        break;
    case VK_SUBTRACT:
        if (focused && focused->Expanded())
            focused->SetExpanded(false);
        break;
    case VK_SPACE:
        if (focused && FMultiSelect)
            SpaceKey(Shift);
        break;
    case VK_LEFT:
        if (focused && focused->Expanded()) {
            focused->SetExpanded(false);
            lock.Release();
            return;
        }
        if (!Navigate(Key, Shift)) {
            lock.Release();
            return;
        }
        break;
    case VK_RIGHT:
        if (expandable && !focused->Expanded()) {
            focused->SetExpanded(true);
            lock.Release();
            return;
        }
        if (!Navigate(Key, Shift)) {
            lock.Release();
            return;
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
        if (!Navigate(Key, Shift)) {
            lock.Release();
            return;
        }
        break;
    default:
        break;
    }
    lock.Release();
    DoKeyDown(Key, Shift);
}

void TCustomOxTree::SpaceKey(TShiftState Shift)
{
    const bool plain = (Shift & (ssCtrl | ssShift)) == 0;
    if (FSelectionMode == smUsual && plain) {
        DeselectAll();
        FSelectedItem = FItemFocused;
    }
    if (FSelectionMode == smSimple)
        FSelectedItem = FItemFocused;
    FItemFocused->SetState(isSelected, !FItemFocused->Selected());
}

bool TCustomOxTree::Navigate(std::uint16_t Key, TShiftState Shift)
{
    const bool ctrl = (Shift & ssCtrl) != 0;
    const bool shift = (Shift & ssShift) != 0;
    const bool multi = FMultiSelect;
    // Moving the focus alone (Ctrl in smUsual, always in smSimple) keeps every selection.
    const bool keepSelection = multi && ((ctrl && FSelectionMode == smUsual) || FSelectionMode == smSimple);
    const bool range = multi && shift;

    TOxTreeItem* const oldFocused = FItemFocused;
    const bool oldFocusedSelected = keepSelection && oldFocused && oldFocused->Selected();
    TOxTreeItem* const anchor = range ? FSelectedItem : nullptr;
    const bool anchorSelected = anchor && anchor->Selected();
    if (multi && FSelectionMode == smUsual && !ctrl)
        DeselectAll();

    // Kept where a deletion during the move clears them; a key handled inside a handler keeps
    // its own.
    struct TKeyItems
    {
        TCustomOxTree& Tree;
        TOxTreeItem* OldFocused;
        TOxTreeItem* Anchor;
        ~TKeyItems()
        {
            Tree.FKeyOldFocused = OldFocused;
            Tree.FKeyAnchor = Anchor;
        }
    } keyItems{*this, FKeyOldFocused, FKeyAnchor};
    FKeyOldFocused = oldFocused;
    FKeyAnchor = anchor;

    bool newSelected = false;
    std::int32_t newIndex = -1;
    auto moveTo = [&](TOxTreeItem* Item, std::int32_t Index) {
        newSelected = Item && Item->Selected();
        newIndex = Index;
        SetItemFocused(Item);
    };
    const std::int32_t visibleCount = FTotalVisCount;
    const std::int32_t at = oldFocused ? oldFocused->VisibleIndex() : -1;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
        if (oldFocused) {
            const std::int32_t next = Key == VK_UP ? at - 1 : at + 1;
            if (at >= 0)
                if (TOxTreeItem* item = FItems->GetVisItem(next))
                    moveTo(item, next);
        } else {
            TOxTreeItem* first = FItems->GetVisItem(0);
            if (!first)
                return false;
            moveTo(first, 0);
        }
        break;
    case VK_LEFT:
        if (oldFocused && oldFocused->Parent())
            moveTo(oldFocused->Parent(), oldFocused->Parent()->VisibleIndex());
        break;
    case VK_RIGHT:
        if (TOxTreeItem* child = oldFocused ? oldFocused->GetFirstChild() : nullptr) {
            TOxTreeLock inner(this);
            UpdatePending = true;
            moveTo(child, child->VisibleIndex());
            inner.Release();
        }
        break;
    case VK_NEXT:
    case VK_PRIOR:
        if (!oldFocused) {
            moveTo(nullptr, -1);
        } else if (at >= 0) {
            // A partly visible last row counts as a row.
            const std::int32_t step = Key == VK_NEXT ? PageRows() : -PageRows();
            const std::int32_t target = std::clamp(at + step, 0, std::max(0, CountVisible() - 1));
            if (TOxTreeItem* item = FItems->GetVisItem(target))
                moveTo(item, target);
        }
        break;
    case VK_HOME:
        if (oldFocused)
            if (TOxTreeItem* first = FItems->GetVisItem(0))
                moveTo(first, 0);
        break;
    case VK_END:
        if (oldFocused)
            if (TOxTreeItem* last = FItems->GetVisItem(visibleCount - 1))
                moveTo(last, visibleCount - 1);
        break;
    default:
        break;
    }

    // FKeyOldFocused and FKeyAnchor are null when a handler deleted them during the move.
    if (multi) {
        if (keepSelection) {
            if (FKeyOldFocused)
                FKeyOldFocused->SetState(isSelected, oldFocusedSelected);
            if (FItemFocused && FItemFocused != oldFocused)
                FItemFocused->SetState(isSelected, newSelected);
        }
        if (range) {
            // A deleted anchor ends no range.
            if (FKeyAnchor || !anchor)
                SelectRange(FKeyAnchor, FItemFocused);
            if (FKeyAnchor)
                FKeyAnchor->SetState(isSelected, anchorSelected);
            if (FItemFocused)
                FItemFocused->SetState(isSelected, true);
        }
    }
    if (!multi || (!ctrl && !shift)) {
        FSelectedItem = FItemFocused;
        if (multi && FSelectionMode == smUsual && FItemFocused)
            FItemFocused->SetState(isSelected, true);
    }

    if (FItemFocused && FVisibleRows.IndexOf(FItemFocused) < 0) {
        const std::int32_t i = newIndex >= 0 ? newIndex : FItemFocused->VisibleIndex();
        if (i < 0)
            return true; // not in the visible order: no row can show it
        const std::int32_t lastFull = i - (PageRows() - 2);
        std::int32_t top = FTopIndex;
        switch (Key) {
        case VK_UP:
        case VK_LEFT:
            top = i;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            top = lastFull;
            break;
        case VK_PRIOR:
            top = FTopIndex - (PageRows() - 2);
            // From a row low on the page the step is not enough: the item goes to the top.
            if (i < top)
                top = i;
            break;
        case VK_NEXT:
            top = FTopIndex + (PageRows() - 2);
            if (i > top + PageRows() - 1)
                top = lastFull;
            break;
        case VK_HOME:
            top = 0;
            break;
        case VK_END:
            top = visibleCount - PageRows() + 2;
            break;
        default:
            break;
        }
        SetTopIndex(top);
        RowsDirty = true;
        RepaintAll = true;
        UpdatePending = true;
    }
    return true;
}
