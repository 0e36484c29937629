#include "controls/OxHeader.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include <cmath>

// States: idle; pressed (FPressed, FPressedSection); dragging (FDragSection); resizing
// (FResizing). A left button release always returns to idle.

namespace {

TPoint EventPos(const QMouseEvent* E)
{
    const QPoint P = E->position().toPoint();
    return {P.x(), P.y()};
}

// The buttons the header's mouse events know. Any other (a mouse's side buttons) is passed on to
// the parent: it must not act as the left button.
bool KnownButton(const QMouseEvent* E)
{
    return E->button() == Qt::LeftButton || E->button() == Qt::RightButton || E->button() == Qt::MiddleButton;
}

} // namespace

void TCustomOxHeader::mousePressEvent(QMouseEvent* Event)
{
    if (Event->buttons() == Event->button())
        FOutsideWhileHeld = false;
    if (!KnownButton(Event)) {
        Event->ignore();
        return;
    }
    const TPoint P = EventPos(Event);
    MouseDown(MouseButtonFromQt(Event->button()), ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.X,
              P.Y);
}

void TCustomOxHeader::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // The second press of a double click is no press for the header; only the event is raised.
    if (!KnownButton(Event)) {
        Event->ignore();
        return;
    }
    const TPoint P = EventPos(Event);
    if (OnMouseDown)
        OnMouseDown(this, MouseButtonFromQt(Event->button()),
                    ShiftStateFromQt(Event->modifiers(), Event->buttons()) | ssDouble, P.X, P.Y);
}

void TCustomOxHeader::mouseMoveEvent(QMouseEvent* Event)
{
    const TPoint P = EventPos(Event);
    // The left button's release went elsewhere (a pop-up menu opened by a key took the mouse): the
    // gesture it held ends as that release would have ended it, except that a press clicks nothing.
    if (!(Event->buttons() & Qt::LeftButton) && InLeftButtonGesture())
        LeftButtonUp(P.X, false);
    MouseMove(ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.X, P.Y);
    // While a button is held the header keeps the mouse, and the platform reports no leave or
    // enter until the release: crossing the header's edge then is that leave or enter.
    if (Event->buttons() != Qt::NoButton) {
        const bool Outside = !rect().contains(P.X, P.Y);
        if (Outside != FOutsideWhileHeld) {
            FOutsideWhileHeld = Outside;
            if (Outside)
                MouseLeave();
            else
                MouseEnter();
        }
    }
}

void TCustomOxHeader::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->buttons() == Qt::NoButton)
        FOutsideWhileHeld = false;
    if (!KnownButton(Event)) {
        Event->ignore();
        return;
    }
    const TPoint P = EventPos(Event);
    MouseUp(MouseButtonFromQt(Event->button()), ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.X,
            P.Y);
}

void TCustomOxHeader::enterEvent(QEnterEvent* Event)
{
    QWidget::enterEvent(Event);
    MouseEnter();
}

void TCustomOxHeader::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    MouseLeave();
}

void TCustomOxHeader::InvalidateSectionOf(TOxHeaderSection* Section)
{
    if (Section != nullptr)
        Section->InvalidateSection();
}

void TCustomOxHeader::SetPressedSection(TOxHeaderSection* Section)
{
    if (FPressedSection != nullptr) {
        TOxHeaderSection* Old = FPressedSection;
        FPressedSection = nullptr;
        Old->InvalidateSection();
    }
    FPressedSection = Section;
    InvalidateSectionOf(FPressedSection);
}

void TCustomOxHeader::ClearHotSection()
{
    TOxHeaderSection* Old = FHotSection;
    FHotSection = nullptr;
    InvalidateSectionOf(Old);
}

void TCustomOxHeader::ToggleResizeLine()
{
    FResizeLineShown = !FResizeLineShown;
    InvalidateRect({FResizeLineX, 0, FResizeLineX + 1, ClientHeight()});
}

void TCustomOxHeader::RestoreControlCursor()
{
    if (Screen().Cursor() == crHSplit)
        Screen().SetCursor(crDefault);
}

void TCustomOxHeader::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    if (Button == mbLeft) {
        TOxHeaderSection* S = nullptr;
        if (InResizeArea(X, S)) {
            FResizing = true;
            FResizeSection = S;
            ClearHotSection();
            Screen().SetCursor(crHSplit);
            FResizeLineX = S->Right();
            FResizeOffset = X - S->Right();
            if (!FResizeOnDrag)
                ToggleResizeLine();
            DoSectionResizing(S, hrsBegin, S->Width());
        } else {
            FDownPos = {X, Y};
            FPressed = true;
            SetPressedSection(SectionAtX(X));
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomOxHeader::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    // Start of a section drag.
    if (FPressed && FAllowDrag && FPressedSection != nullptr && FDragSection == nullptr) {
        const double DX = X - FDownPos.X, DY = Y - FDownPos.Y;
        if (std::sqrt(DX * DX + DY * DY) >= 5.0) {
            FDragSection = FPressedSection;
            FPressed = false;
            BuildDragImage(FDragSection);
            FDropSection = nullptr;
            FDragLastX = FDownPos.X;
            FDragRect = SectionRect(FDragSection->Index());
        }
    }
    // Drag step.
    if (FAllowDrag && !FPressed && FDragSection != nullptr) {
        FDropSection = SectionAtX(X);
        if (FDropSection != FDragSection) {
            const std::int32_t P =
                FDropSection != nullptr ? FSections->PositionOf(FDropSection) : FSections->Count() - 1;
            FSections->MoveSection(FDragSection, P);
        }
        // A move handler may have deleted the dragged section.
        if (FDragSection != nullptr) {
            Repaint();
            FDragRect.Offset(X - FDragLastX, 0);
            FDragLastX = X;
        }
    }
    // Hot tracking.
    if (FTracking && !FResizing && FDragSection == nullptr) {
        TOxHeaderSection* Hot = SectionAtX(X);
        if (Hot != FHotSection) {
            TOxHeaderSection* Old = FHotSection;
            FHotSection = Hot;
            InvalidateSectionOf(Old);
            InvalidateSectionOf(Hot);
            Update();
        }
    }
    // Cursor.
    if (!FPressed && !FResizing && FDragSection == nullptr) {
        TOxHeaderSection* S = nullptr;
        if (InResizeArea(X, S)) {
            if (Screen().Cursor() != crHSplit)
                Screen().SetCursor(crHSplit);
        } else {
            RestoreControlCursor();
        }
    }
    // Resize step.
    if (FResizing && FResizeSection != nullptr) {
        const std::int32_t L = FResizeSection->Left();
        if (X - FResizeOffset >= L) {
            const std::int32_t W = X - L - FResizeOffset;
            if (FResizeSection->MinWidth <= W && W <= FResizeSection->MaxWidth) {
                if (FResizeOnDrag) {
                    FResizeSection->SetWidth(W);
                    Update();
                } else {
                    ToggleResizeLine();
                    FResizeLineX = L + W;
                    ToggleResizeLine();
                }
                DoSectionResizing(FResizeSection, hrsMove, W);
            }
        }
    }
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

bool TCustomOxHeader::event(QEvent* Event)
{
    // A key can open a modal window while the left button is held. That window takes the mouse, so
    // the button's release never comes here, and a resize or section drag would go on without a
    // button (hovering would move the section): the gesture ends now as that release would end
    // it, except that a press clicks nothing.
    if (Event->type() == QEvent::WindowBlocked && InLeftButtonGesture())
        LeftButtonUp(FDownPos.X, false);
    return QWidget::event(Event);
}

void TCustomOxHeader::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    if (Button == mbLeft)
        LeftButtonUp(X, true);
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

bool TCustomOxHeader::InLeftButtonGesture() const
{
    return FResizing || FDragSection != nullptr || FPressed || FPressedSection != nullptr;
}

void TCustomOxHeader::LeftButtonUp(std::int32_t X, bool MayClick)
{
    if (FResizing) {
        FResizing = false;
        RestoreControlCursor();
        TOxHeaderSection* S = FResizeSection;
        if (!FResizeOnDrag) {
            if (FResizeLineShown)
                ToggleResizeLine();
            S->SetWidth(FResizeLineX - S->Left());
        }
        DoSectionResizing(S, hrsEnd, S->Width());
        // A handler may have deleted the section; the header then forgot it.
        if (FResizeSection == S)
            DoSectionResize(S);
        FResizeSection = nullptr;
        Invalidate();
        Update();
    } else if (FDragSection != nullptr) {
        SetPressedSection(nullptr);
        FDragSection = nullptr;
        FDropSection = nullptr;
        Repaint();
        FreeDragImage();
    } else {
        FPressed = false;
        TOxHeaderSection* Pressed = FPressedSection;
        SetPressedSection(nullptr);
        if (MayClick && Pressed != nullptr && SectionAtX(FDownPos.X) == SectionAtX(X))
            DoSectionClick(Pressed);
    }
}

void TCustomOxHeader::MouseLeave()
{
    FDropSection = nullptr;
    FPressed = false;
    // Drawn raised while the mouse is outside; it stays the pressed section.
    InvalidateSectionOf(FPressedSection);
    ClearHotSection();
    if (!FResizing)
        RestoreControlCursor();
}

void TCustomOxHeader::MouseEnter()
{
    if (FPressedSection != nullptr && FDragSection == nullptr) {
        FPressed = true;
        FPressedSection->InvalidateSection();
    }
}

void TCustomOxHeader::DragLeaveNotify()
{
    TOxHeaderSection* Old = FDropSection;
    FDropSection = nullptr;
    InvalidateSectionOf(Old);
    Update();
}

void TCustomOxHeader::DragDropNotify()
{
    DragLeaveNotify();
}

void TCustomOxHeader::DragCancelNotify()
{
    DragLeaveNotify();
    FDragSection = nullptr;
    FreeDragImage();
    Repaint();
}

void TCustomOxHeader::DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept)
{
    TDragControl::DragMsg(Msg, Source, Pos, Accept);
    if (Msg == dmDragLeave)
        DragLeaveNotify();
    else if (Msg == dmDragDrop)
        DragDropNotify();
    else if (Msg == dmDragCancel)
        DragCancelNotify();
}
