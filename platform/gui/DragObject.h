#pragma once
// In-process drag and drop: the object that travels with a drag, and the interface that a widget
// implements to be dragged from and dropped on. TDragManager runs the protocol between them.

#include "platform/gui/Cursors.h"
#include "platform/gui/Geometry.h"

#include <QImage>

#include <memory>

class QWidget;
class TDragControl;
class TDragManager;

// The notices a control under the cursor receives during a drag.
enum TDragMessage {
    dmDragEnter,
    dmDragLeave,
    dmDragMove,
    dmDragDrop,
    dmDragCancel,
};

// The state passed to DragOver: the notice that asks for the accept answer.
enum TDragState {
    dsDragEnter,
    dsDragLeave,
    dsDragMove,
};

// What is being dragged. The manager creates one for the control unless the control's
// DoStartDrag supplies its own, and owns it until the drag has ended.
class TDragObject
{
public:
    explicit TDragObject(TDragControl& Control) : FControl(Control) {}
    virtual ~TDragObject() = default;
    TDragObject(const TDragObject&) = delete;
    TDragObject& operator=(const TDragObject&) = delete;

    // The control the drag started from.
    TDragControl& Control() const { return FControl; }

    // The cursor to show: the control's DragCursor when accepted, else the no-drop cursor.
    // X and Y are the cursor position in the dragged control's client coordinates.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // The picture shown under the cursor; false for none. Asks the control by default.
    virtual bool GetDragImage(QImage& Image, TPoint& HotSpot);

    // The picture can be hidden around drawing that it would cover, then shown again.
    void HideDragImage();
    void ShowDragImage();

    // The control under the cursor, or null; the cursor in screen and in its client coordinates.
    TDragControl* DragTarget() const { return FDragTarget; }
    TPoint DragPos() const { return FDragPos; }
    TPoint DragTargetPos() const { return FDragTargetPos; }
    // Set when the drag ended by a drop that the target accepted.
    bool Dropped() const { return FDropped; }

private:
    friend class TDragManager;

    TDragControl& FControl;
    TDragControl* FDragTarget = nullptr;
    TPoint FDragPos;
    TPoint FDragTargetPos;
    bool FDropped = false;
};

// A widget that takes part in dragging, as the source, as a target or both. The target of a
// drag is the nearest widget at or above the one under the cursor that implements this.
class TDragControl
{
public:
    TDragControl();
    virtual ~TDragControl();
    TDragControl(const TDragControl&) = delete;
    TDragControl& operator=(const TDragControl&) = delete;

    // The widget whose coordinates are this control's client coordinates (the viewport of a
    // scroll area). Drags are not dropped on it while it is disabled.
    virtual QWidget* DragClientWidget() = 0;

    // Starts dragging this control from the last mouse position: at once, or when the mouse has
    // moved Threshold pixels along either axis (5 when negative). Ignored while a drag runs.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: a drop at the cursor when Drop, else a cancel.
    void EndDrag(bool Drop);
    // True while this control is the source of a drag (started or waiting for the threshold).
    bool Dragging() const;

    // The cursor a drag of this control shows where it is accepted. Virtual so that a control
    // keeping the value itself answers with its own.
    virtual TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }

    // Source side. DoStartDrag runs when the drag begins and may supply the drag object;
    // DoEndDrag runs once it has ended, with the accepting target and the drop position in its
    // client coordinates, or null and (0, 0) when the drag was cancelled or refused.
    virtual void DoStartDrag(std::unique_ptr<TDragObject>& DragObject) {}
    virtual void DoEndDrag(TDragControl* Target, int X, int Y) {}
    // The picture that follows the cursor, its hot spot being the pixel under the cursor.
    virtual bool GetDragImage(QImage& Image, TPoint& HotSpot) { return false; }

    // Target side: one notice, at Pos in client coordinates. Accept starts true and carries the
    // answer of enter, leave and move. This base version asks DragOver for those and calls
    // DragDrop for a drop; a control that follows drags overrides it and calls it first.
    virtual void DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept);
    // Refuses by default.
    virtual void DragOver(TDragObject& Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TDragObject& Source, int X, int Y) {}

private:
    TCursor FDragCursor = crDrag;
};
