#pragma once
// Runs in-process drag and drop between TDragControl widgets, the way the platform's controls
// expect it: while a drag is active the mouse belongs to it. Moves send leave (at the last point
// over the old control) and enter notices when the control under the cursor changes, then a
// move that asks for the accept answer and picks the cursor; the button's release sends leave
// and then a drop (if accepted) or a cancel to the target, and the source hears the end.
// Escape cancels. Nothing leaves the process.

#include "platform/gui/DragObject.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

class TDragManager : public QObject
{
public:
    // The manager of the running application, created on first use.
    static TDragManager& Instance();

    void BeginDrag(TDragControl& Control, bool Immediate, int Threshold = -1);
    // A drop at the last position when Drop and the target accepts, else a cancel.
    void EndDrag(bool Drop);
    void CancelDrag() { EndDrag(false); }

    // A drag has begun and waits for its threshold, or is running.
    bool Pending() const { return FObject != nullptr; }
    // A drag is running: the mouse belongs to it.
    bool Active() const { return FObject != nullptr && FActive; }
    TDragObject* DragObject() const { return FObject.get(); }
    TDragControl* Source() const { return FSource; }

    // The cursor of the last move (crDefault when no drag runs), and the picture's window.
    TCursor CursorId() const { return FCursorId; }
    bool DragImageVisible() const;
    QWidget* DragImageWindow() const;

    void HideDragImage();
    void ShowDragImage();

    // The controls tell the manager when they go, so that it never calls them afterwards.
    void ControlDestroyed(TDragControl& Control);

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TDragManager();
    ~TDragManager() override;

    // The drag of that generation still runs: no handler has ended it or begun another.
    bool Current(unsigned Generation) const { return Generation == FGeneration && FObject != nullptr; }
    void DragTo(QPoint ScreenPos);
    void Finish(bool Drop);
    void Reset();
    bool SendDragMsg(TDragMessage Msg);
    TDragControl* FindTarget(QPoint ScreenPos) const;
    void PlaceImage();
    void DestroyImage();
    void ApplyCursor(TCursor Id);

    std::unique_ptr<TDragObject> FObject;
    // Objects whose source went away in mid-drag; callers up the stack may still hold them,
    // so they go on the next pass of the event loop.
    std::vector<std::unique_ptr<TDragObject>> FRetired;
    // Changes whenever a drag begins or ends, so that code resuming after a handler can tell.
    unsigned FGeneration = 0;
    TDragControl* FSource = nullptr;
    bool FActive = false;
    bool FFinishing = false;
    bool FStarting = false;
    int FThreshold = 5;
    QPoint FStartPos;
    QPoint FLastMousePos;
    bool FHaveMousePos = false;

    class TImageWindow;
    QPointer<TImageWindow> FImage;
    TPoint FHotSpot;
    bool FImageHidden = false;

    TCursor FCursorId = crDefault;
    bool FOverrideCursor = false;
};
