// Line hints: when the mouse rests over an item whose text is cut, a hint window shows the
// whole text over it. One timer and one hint window exist at a time; keys, buttons, the wheel,
// activation changes and leaving the client area hide the hint.

#include "controls/OxTree.h"

#include <QCursor>
#include <QEvent>

namespace {

constexpr int kHintLifetime = 3000;
constexpr int kMaxHintWidth = 10000;

// The hint lies over the text under the mouse. Where the window system still lets the pointer
// enter it, that is no leaving of the tree.
bool PointerOnHint(const THintWindow* Hint)
{
    return Hint && Hint->isVisible() && Hint->geometry().contains(QCursor::pos());
}

} // namespace

bool TCustomOxTree::event(QEvent* Event)
{
    HintFilter(Event, false);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The frame around the client area: no client message for it.
        Event->ignore();
        return true;
    default:
        return QAbstractScrollArea::event(Event);
    }
}

bool TCustomOxTree::viewportEvent(QEvent* Event)
{
    HintFilter(Event, true);
    return QAbstractScrollArea::viewportEvent(Event);
}

void TCustomOxTree::HintFilter(const QEvent* Event, bool Viewport)
{
    const bool hint = FHintWindow || FHintTimer;
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (hint && FHideHintOnMove)
            HideLineHint();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (hint)
            HideLineHint();
        break;
    case QEvent::Leave:
        // The mouse went from the client area onto the frame or a scroll bar.
        if (Viewport && hint && !PointerOnHint(FHintWindow.get()))
            HideLineHint();
        break;
    default:
        break;
    }
}

void TCustomOxTree::HintTimerTick()
{
    if (FHintWindow) {
        // The hint has been shown long enough; this frees the timer inside its own tick,
        // which the timer allows.
        HideLineHint();
        return;
    }
    FHintTimer->SetEnabled(false);
    TOxTreeItem* item = GetItemAtY(FHintPos.Y);
    if (!item)
        return;
    const bool cut = TextWidth(item->Text()) > item->TextRight - item->TextLeft ||
                     item->TextRight > ClientWidth() + FLeftPosition || item->TextLeft < FLeftPosition;
    if (FLineHintMode == shmAll || (FLineHintMode == shmLong && cut))
        ShowLineHint(item);
    // The handler of OnShowLineHint may have hidden the hint and freed the timer.
    if (FHideHintOnTimer && FHintTimer) {
        FHintTimer->SetInterval(kHintLifetime);
        FHintTimer->SetEnabled(true);
    }
}

void TCustomOxTree::ShowLineHint(TOxTreeItem* Item)
{
    const TRect row = GetRowRect(FVisibleRows.IndexOf(Item));
    if (row.IsEmpty())
        return;
    FHintWindow = std::make_unique<THintWindow>(this);
    // The mouse goes on to the tree under it.
    FHintWindow->setWindowFlag(Qt::WindowTransparentForInput);
    AnsiString text = Item->Text();
    FHintWindow->SetColor(ColorToQColor(FBkColor, palette()));
    // The platform's measure is one pixel narrower and one higher than the window it wants.
    auto sized = [this](QPoint TopLeft, const AnsiString& Text) {
        const TRect c = FHintWindow->CalcHintRect(kMaxHintWidth, AnsiToQString(Text));
        return TRect{TopLeft.x(), TopLeft.y(), TopLeft.x() + c.Right - c.Left + 1,
                     TopLeft.y() + c.Bottom - c.Top - 1};
    };
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(Item->TextLeft - FLeftPosition, row.Top));
    TRect bounds = sized(topLeft, text);
    FHintWindow->setGeometry(ToQRect(bounds));
    bool doShow = true;
    DoShowHint(Item, text, FHintWindow.get(), FHintPos, doShow);
    // The handler may also have deleted the item (which leaves the rows): nothing to show.
    if (!FHintWindow || !doShow || FVisibleRows.IndexOf(Item) < 0)
        return;
    // The handler may have moved the window; a new text is measured from where it now is.
    bounds = FromQRect(FHintWindow->geometry());
    if (text != Item->Text())
        bounds = sized(FHintWindow->geometry().topLeft(), text);
    FHintWindow->ActivateHint(bounds, AnsiToQString(text));
}

void TCustomOxTree::HideLineHint()
{
    FHintTimer.reset();
    if (FHintWindow) {
        FHintWindow->ReleaseHandle();
        FHintWindow->hide();
        FHintWindow.reset();
    }
}

void TCustomOxTree::DoShowHint(TOxTreeItem* Item, AnsiString& Text, THintWindow* HintWindow, TPoint MousePos,
                               bool& DoShowHint)
{
    if (OnShowLineHint && !FDestroying)
        OnShowLineHint(this, Item, Text, HintWindow, MousePos, DoShowHint);
}
