/*
 * Carries a drag from BeginDrag to the source's DoEndDrag, driven by mouse, key and deactivation
 * events that an application-wide filter sees before the widgets do. BeginDrag creates the drag
 * object, DragTo waits for the threshold and then sends notices to the control under the cursor,
 * and Finish settles the drop or cancel. Handlers called on the way may end the drag, begin
 * another or destroy a control. The code therefore remembers FGeneration before calling them and
 * stops when Current says that its drag is over.
 */
#include "platform/gui/DragManager.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cstdlib>

namespace {

// Used when BeginDrag is given a negative threshold.
constexpr int kDefaultThreshold = 5;

// Registering the number with Qt keeps it distinct from other registered event types.
const QEvent::Type kReleaseRetired = static_cast<QEvent::Type>(QEvent::registerEventType());

// The QPointer turns null when the manager is destroyed with the application object, so code that
// runs later finds null instead of a dangling pointer.
QPointer<TDragManager>& ManagerPointer()
{
    static QPointer<TDragManager> Manager;
    return Manager;
}

// A control without a client widget gets the point (0, 0).
TPoint ClientPos(TDragControl& Control, QPoint ScreenPos)
{
    QWidget* Client = Control.DragClientWidget();
    return Client != nullptr ? FromQPoint(Client->mapFromGlobal(ScreenPos)) : TPoint{};
}

// The picture's pixels that are at least half opaque; all of a picture without alpha.
QRegion OpaqueRegion(const QImage& Image)
{
    if (!Image.hasAlphaChannel())
        return QRegion(Image.rect());
    return QRegion(QBitmap::fromImage(Image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

} // namespace

// The drag picture: a window of its own that follows the cursor and never takes the mouse.
class TDragManager::TImageWindow : public QWidget
{
public:
    TImageWindow(const QImage& Image, const QRegion& Shape)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus),
          FImage(Image)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // The picture must not take activation from the application's window, since FindTarget
        // looks at the active window first.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(Image.size());
        // Where no compositing manager blends the window, its transparent pixels would show
        // black: the window has the shape of the picture's opaque part.
        setMask(Shape);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter Painter(this);
        Painter.drawImage(0, 0, FImage);
    }

private:
    QImage FImage;
};

// ---- TDragObject

TCursor TDragObject::GetDragCursor(bool Accepted, int, int)
{
    return Accepted ? FControl.DragCursor() : crNoDrop;
}

// Called once per drag, when it becomes active; returning false means a drag without a picture.
bool TDragObject::GetDragImage(QImage& Image, TPoint& HotSpot)
{
    return FControl.GetDragImage(Image, HotSpot);
}

// An object that is no longer the one being dragged has no effect on the picture of a later drag.
void TDragObject::HideDragImage()
{
    TDragManager& Manager = TDragManager::Instance();
    if (Manager.DragObject() == this)
        Manager.HideDragImage();
}

void TDragObject::ShowDragImage()
{
    TDragManager& Manager = TDragManager::Instance();
    if (Manager.DragObject() == this)
        Manager.ShowDragImage();
}

// ---- TDragControl

TDragControl::TDragControl()
{
    // The manager must watch the mouse before the first drag begins.
    TDragManager::Instance();
}

TDragControl::~TDragControl()
{
    // Asks ManagerPointer and not Instance, because a control destroyed after the manager must not
    // create a new one.
    if (TDragManager* Manager = ManagerPointer())
        Manager->ControlDestroyed(*this);
}

void TDragControl::BeginDrag(bool Immediate, int Threshold)
{
    TDragManager::Instance().BeginDrag(*this, Immediate, Threshold);
}

void TDragControl::EndDrag(bool Drop)
{
    // Only the source can end its drag this way; a call from another control does nothing.
    TDragManager& Manager = TDragManager::Instance();
    if (Manager.Source() == this)
        Manager.EndDrag(Drop);
}

bool TDragControl::Dragging() const
{
    // True from the moment the drag waits for its threshold, not just once it is active.
    const TDragManager& Manager = TDragManager::Instance();
    return Manager.Pending() && Manager.Source() == this;
}

// Enter, leave and move all become DragOver with a different state. Drop and cancel leave Accept
// as it was passed in.
void TDragControl::DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept)
{
    switch (Msg) {
    case dmDragEnter:
        DragOver(Source, Pos.X, Pos.Y, dsDragEnter, Accept);
        break;
    case dmDragLeave:
        DragOver(Source, Pos.X, Pos.Y, dsDragLeave, Accept);
        break;
    case dmDragMove:
        DragOver(Source, Pos.X, Pos.Y, dsDragMove, Accept);
        break;
    case dmDragDrop:
        DragDrop(Source, Pos.X, Pos.Y);
        break;
    case dmDragCancel:
        break;
    }
}

// A control that doesn't override this refuses what is dragged over it.
void TDragControl::DragOver(TDragObject&, int, int, TDragState, bool& Accept)
{
    Accept = false;
}

// ---- TDragManager

TDragManager& TDragManager::Instance()
{
    QPointer<TDragManager>& Manager = ManagerPointer();
    if (Manager.isNull())
        Manager = new TDragManager();
    return *Manager;
}

// The application object is the parent and so deletes the manager; Instance makes a new one if
// asked again after that.
TDragManager::TDragManager() : QObject(QCoreApplication::instance())
{
    if (QCoreApplication* App = QCoreApplication::instance())
        App->installEventFilter(this);
}

TDragManager::~TDragManager()
{
    DestroyImage();
    if (FOverrideCursor)
        QGuiApplication::restoreOverrideCursor();
}

void TDragManager::BeginDrag(TDragControl& Control, bool Immediate, int Threshold)
{
    // One drag at a time: FStarting also refuses a BeginDrag made from inside DoStartDrag, when
    // FObject is still null.
    if (FObject != nullptr || FStarting)
        return;
    FStarting = true;
    // Set before the handler runs, because EndDrag and ControlDestroyed clear it to call off the
    // start; the comparison after the handler notices that.
    FSource = &Control;
    std::unique_ptr<TDragObject> Object;
    try {
        Control.DoStartDrag(Object);
    } catch (...) {
        // No drag was begun; the next one may begin.
        FStarting = false;
        FSource = nullptr;
        throw;
    }
    FStarting = false;
    if (FSource != &Control)
        return; // cancelled, or the control went, while it was starting
    // The start handler may supply its own drag object; otherwise a plain one is made for the
    // control.
    if (Object == nullptr)
        Object = std::make_unique<TDragObject>(Control);
    FObject = std::move(Object);
    ++FGeneration;
    FActive = false;
    FThreshold = Threshold < 0 ? kDefaultThreshold : Threshold;
    // The position from the last mouse event seen is preferred; the cursor's present position
    // serves until there has been one.
    FStartPos = FHaveMousePos ? FLastMousePos : QCursor::pos();
    FObject->FDragPos = FromQPoint(FStartPos);
    if (Immediate) {
        // With a threshold of 0 the distance test in DragTo can't hold, even for a distance of 0,
        // so the drag becomes active at once.
        FThreshold = 0;
        DragTo(FStartPos);
    }
}

void TDragManager::EndDrag(bool Drop)
{
    // Still inside DoStartDrag, so there is nothing to finish: clearing the source makes BeginDrag
    // give up when the handler returns.
    if (FStarting && FObject == nullptr)
        FSource = nullptr;
    else
        Finish(Drop);
}

void TDragManager::DragTo(QPoint ScreenPos)
{
    const unsigned Generation = FGeneration;
    TDragObject* Object = FObject.get();
    if (!FActive) {
        // The drag waits while both distances are below the threshold. With 5, a move by (4, 4)
        // still waits and one by (5, 0) starts the drag.
        if (std::abs(ScreenPos.x() - FStartPos.x()) < FThreshold &&
            std::abs(ScreenPos.y() - FStartPos.y()) < FThreshold)
            return;
        FActive = true;
        QImage Image;
        TPoint HotSpot;
        const bool HasImage = Object->GetDragImage(Image, HotSpot) && !Image.isNull();
        // Object may have been freed if the handler ended the drag, so it must not be touched
        // before this test; the same goes for the tests below.
        if (!Current(Generation))
            return;
        // A picture without an opaque pixel shows nothing, and an empty shape would be none.
        const QRegion Shape = HasImage ? OpaqueRegion(Image) : QRegion();
        if (!Shape.isEmpty()) {
            FImage = new TImageWindow(Image, Shape);
            FHotSpot = HotSpot;
            FImageHidden = false;
        }
    }

    TDragControl* Target = FindTarget(ScreenPos);
    if (Target != Object->FDragTarget) {
        // Sent before FDragTarget and FDragPos change, so the old control gets the last point that
        // was over it.
        SendDragMsg(dmDragLeave);
        if (!Current(Generation))
            return;
        Object->FDragTarget = Target;
        Object->FDragPos = FromQPoint(ScreenPos);
        // The answer to the enter notice is ignored; the move that follows decides the cursor.
        SendDragMsg(dmDragEnter);
        if (!Current(Generation))
            return;
    }
    Object->FDragPos = FromQPoint(ScreenPos);
    const bool Accepted = SendDragMsg(dmDragMove);
    if (!Current(Generation))
        return;
    // GetDragCursor gets its point in the source's client coordinates, not the target's.
    const TPoint SourcePos = ClientPos(*FSource, ScreenPos);
    const TCursor Cursor = Object->GetDragCursor(Accepted, SourcePos.X, SourcePos.Y);
    if (!Current(Generation))
        return;
    ApplyCursor(Cursor);
    PlaceImage();
}

bool TDragManager::SendDragMsg(TDragMessage Msg)
{
    // Sends one notice to the present target and returns its answer; without a target the answer
    // is no.
    TDragControl* Target = FObject->FDragTarget;
    if (Target == nullptr)
        return false;
    const TPoint Pos = ClientPos(*Target, ToQPoint(FObject->FDragPos));
    // Kept for Finish, which hands this point to the source's end handler after an accepted drop.
    FObject->FDragTargetPos = Pos;
    // Starts as true, so a DragMsg that leaves Accept alone counts as accepting.
    bool Accept = true;
    Target->DragMsg(Msg, *FObject, Pos, Accept);
    return Accept;
}

void TDragManager::Finish(bool Drop)
{
    // FFinishing keeps a handler that calls EndDrag during the closing notices from finishing the
    // same drag twice.
    if (FObject == nullptr || FFinishing)
        return;
    FFinishing = true;
    const unsigned Generation = FGeneration;
    TDragObject* Object = FObject.get();
    // A notice that throws still ends the drag: the target is not asked again, the source hears
    // an end without a target, and the exception goes on.
    auto Notify = [&](TDragMessage Msg) {
        try {
            return SendDragMsg(Msg);
        } catch (...) {
            // If the handler had already ended the drag before throwing, the source must not be
            // told a second time.
            if (Current(Generation)) {
                const std::unique_ptr<TDragObject> Finished = std::move(FObject);
                TDragControl* From = FSource;
                Reset();
                From->DoEndDrag(nullptr, 0, 0);
            }
            throw;
        }
    };

    // The target answers once more for the final position; only then is a drop accepted.
    bool Accepted = FActive && Notify(dmDragLeave);
    if (!Current(Generation))
        return;
    // The target is tested again because it may have been destroyed while answering, in which case
    // ControlDestroyed has set it to null.
    Accepted = Accepted && Drop && Object->FDragTarget != nullptr;

    // The picture and the drag cursor go before the target's drop handler runs, so they don't stay
    // on screen while it works.
    DestroyImage();
    if (FOverrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        FOverrideCursor = false;
    }
    if (Object->FDragTarget != nullptr) {
        Notify(Accepted ? dmDragDrop : dmDragCancel);
        if (!Current(Generation))
            return;
    }
    // Read again after the notice: a target destroyed in its own drop handler is now null, and the
    // source then hears of an end without a target at (0, 0).
    TDragControl* Target = Accepted ? Object->FDragTarget : nullptr;
    const TPoint TargetPos = Target != nullptr ? Object->FDragTargetPos : TPoint{};
    Object->FDropped = Target != nullptr;

    // Taken out first, so that the source may begin another drag from its end handler; the
    // object lives until that handler has returned.
    std::unique_ptr<TDragObject> Finished = std::move(FObject);
    TDragControl* From = FSource;
    Reset();
    From->DoEndDrag(Target, TargetPos.X, TargetPos.Y);
    Finished.reset();
}

void TDragManager::DestroyImage()
{
    QWidget* Image = FImage.data();
    // The pointer is cleared before the delete, so the manager no longer refers to the window
    // while it is being destroyed.
    FImage.clear();
    delete Image;
}

// Brings the manager back to the state without a drag. The new generation number tells callers up
// the stack that theirs is over, even if another begins straight away.
void TDragManager::Reset()
{
    FObject.reset();
    FSource = nullptr;
    FActive = false;
    FFinishing = false;
    ++FGeneration;
    DestroyImage();
    FImageHidden = false;
    FCursorId = crDefault;
    if (FOverrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        FOverrideCursor = false;
    }
}

void TDragManager::ControlDestroyed(TDragControl& Control)
{
    // No object means that at most a start is under way; clearing the source makes BeginDrag drop
    // it.
    if (FObject == nullptr) {
        if (FSource == &Control)
            FSource = nullptr;
        return;
    }
    // A lost target doesn't end the drag: the next move looks for a new one, and no leave notice
    // goes to the destroyed control.
    if (FObject->FDragTarget == &Control)
        FObject->FDragTarget = nullptr;
    if (FSource != &Control)
        return;
    // The source is going: a live target still hears that the drag is off, the source nothing.
    if (FActive && FObject->FDragTarget != nullptr) {
        TDragControl* Target = FObject->FDragTarget;
        bool Accept = true;
        Target->DragMsg(dmDragCancel, *FObject, ClientPos(*Target, ToQPoint(FObject->FDragPos)), Accept);
    }
    // The cancel handler may have ended the drag itself, leaving no object to keep.
    if (FObject != nullptr) {
        // Must come before Reset, which would free an object that DragTo or Finish may still be
        // using further up the stack.
        FRetired.push_back(std::move(FObject));
        QCoreApplication::postEvent(this, new QEvent(kReleaseRetired));
    }
    Reset();
}

// Picks a top-level window first: the active one, then the source's, then any other that holds the
// point. From the innermost widget there it climbs to the nearest drag control.
TDragControl* TDragManager::FindTarget(QPoint ScreenPos) const
{
    // Tooltips and the drag picture are left out; the picture lies under the cursor and would
    // otherwise be found as the target.
    auto Candidate = [&](QWidget* Window) {
        return Window != nullptr && Window->isVisible() && Window->windowType() != Qt::ToolTip &&
               Window != FImage.data() && Window->geometry().contains(ScreenPos);
    };
    QWidget* Top = nullptr;
    if (Candidate(QApplication::activeWindow()))
        Top = QApplication::activeWindow();
    if (Top == nullptr && FSource != nullptr && FSource->DragClientWidget() != nullptr &&
        Candidate(FSource->DragClientWidget()->window()))
        Top = FSource->DragClientWidget()->window();
    if (Top == nullptr) {
        const QWidgetList Windows = QApplication::topLevelWidgets();
        for (auto It = Windows.rbegin(); It != Windows.rend() && Top == nullptr; ++It)
            if (Candidate(*It))
                Top = *It;
    }
    if (Top == nullptr)
        return nullptr;
    QWidget* Widget = Top->childAt(Top->mapFromGlobal(ScreenPos));
    // No child at that point means that the window itself is under the cursor.
    if (Widget == nullptr)
        Widget = Top;
    for (; Widget != nullptr; Widget = Widget->parentWidget()) {
        if (auto* Control = dynamic_cast<TDragControl*>(Widget)) {
            QWidget* Client = Control->DragClientWidget();
            // The first drag control met decides: if it is disabled, there is no target, and its
            // parents are not tried.
            return Client != nullptr && Client->isEnabled() ? Control : nullptr;
        }
        if (Widget->isWindow())
            break;
    }
    return nullptr;
}

void TDragManager::PlaceImage()
{
    if (FImage.isNull() || FObject == nullptr)
        return;
    const TPoint Pos = FObject->FDragPos;
    // The hot spot is the picture's point that lies on the cursor: at (200, 150) with hot spot
    // (10, 5) the window goes to (190, 145).
    FImage->move(Pos.X - FHotSpot.X, Pos.Y - FHotSpot.Y);
    if (!FImageHidden && !FImage->isVisible())
        FImage->show();
}

bool TDragManager::DragImageVisible() const
{
    return !FImage.isNull() && FImage->isVisible();
}

QWidget* TDragManager::DragImageWindow() const
{
    return FImage.data();
}

void TDragManager::HideDragImage()
{
    // The flag is needed besides hide(), because PlaceImage runs on each move and would show the
    // window again.
    FImageHidden = true;
    if (!FImage.isNull())
        FImage->hide();
}

void TDragManager::ShowDragImage()
{
    FImageHidden = false;
    // Placed afresh, since the window may not have been shown yet; before the drag is active there
    // is no picture to place.
    if (FActive)
        PlaceImage();
}

void TDragManager::ApplyCursor(TCursor Id)
{
    const QCursor Cursor = CursorFor(Id);
    FCursorId = Id;
    // The first cursor of a drag is pushed and later ones replace it, so a single restore at the
    // end is enough.
    if (FOverrideCursor) {
        QGuiApplication::changeOverrideCursor(Cursor);
    } else {
        QGuiApplication::setOverrideCursor(Cursor);
        FOverrideCursor = true;
    }
}

bool TDragManager::event(QEvent* Event)
{
    // ControlDestroyed posts this event, so it arrives from the event loop, when the objects put
    // aside can be freed.
    if (Event->type() != kReleaseRetired)
        return QObject::event(Event);
    FRetired.clear();
    return true;
}

bool TDragManager::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // The window system's copy of the event reaches the widget next; take the widget's.
        if (!Watched->isWidgetType())
            return false;
        const QPoint Pos = static_cast<QMouseEvent*>(Event)->globalPosition().toPoint();
        // Recorded without a drag too, since BeginDrag takes its starting point from here.
        FLastMousePos = Pos;
        FHaveMousePos = true;
        // While Finish runs its handlers, mouse events pass through, so a dialog opened by a drop
        // handler can be used.
        if (FObject == nullptr || FFinishing)
            return false;
        const unsigned Generation = FGeneration;
        // Taken before the event is handled, because handling it may end the drag, and the return
        // value depends on how things stood.
        const bool WasActive = FActive;
        if (Event->type() == QEvent::MouseMove) {
            DragTo(Pos);
            // The move is swallowed if the drag was active, has just become so, or ended in a
            // handler. Moves below the threshold still reach the widget.
            return WasActive || FActive || Generation != FGeneration;
        }
        if (Event->type() == QEvent::MouseButtonRelease) {
            // A side button (back, forward) is not one a drag is made with: its release ends
            // nothing, and while the drag runs it is the drag's like every other mouse event.
            const Qt::MouseButton Button = static_cast<QMouseEvent*>(Event)->button();
            if (Button != Qt::LeftButton && Button != Qt::RightButton && Button != Qt::MiddleButton)
                return WasActive;
            // A release away from the last point counts as a move first, so that the drop goes to
            // the control under the release.
            if (WasActive && FromQPoint(Pos) != FObject->FDragPos)
                DragTo(Pos);
            // Skipped if a handler ended the drag during that last move; otherwise a drag begun
            // there would be finished by mistake.
            if (Generation == FGeneration)
                Finish(true);
            // A release before the threshold ends nothing but the waiting drag: the click goes on.
            return WasActive;
        }
        return WasActive;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (FObject != nullptr && Watched->isWidgetType() &&
            static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
            // Accepting the ShortcutOverride makes Qt deliver Escape as a key press instead of
            // triggering a shortcut; the drag is cancelled on that key press. This holds for a
            // drag still waiting for its threshold as well.
            Event->accept();
            if (Event->type() == QEvent::KeyPress)
                Finish(false);
            return true;
        }
        return false;
    case QEvent::ApplicationDeactivate:
        // When the application loses activation the drag is cancelled, and the event still goes on
        // to its receiver.
        if (FObject != nullptr)
            Finish(false);
        return false;
    default:
        return false;
    }
}
