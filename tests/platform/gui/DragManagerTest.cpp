/*
 * Plays mouse drags in one window with two boxes and checks which control hears what, and in which
 * order. A simulated press or move makes a box begin a drag; once active, the drag manager holds
 * the mouse, notifies the control under the cursor and finally tells the source. Both boxes write
 * to one log, with lines such as "R enter 20,30", so the order across controls can be compared.
 * The manager is one shared instance, so a drag left running would disturb the next test.
 */
#include "platform/gui/DragManager.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::string Name(TDragMessage Msg)
{
    switch (Msg) {
    case dmDragEnter:
        return "enter";
    case dmDragLeave:
        return "leave";
    case dmDragMove:
        return "move";
    case dmDragDrop:
        return "drop";
    case dmDragCancel:
        return "cancel";
    }
    return "?";
}

// A widget that can be dragged from and dropped on, writing every notice to a shared log.
class TDragBox : public QWidget, public TDragControl
{
public:
    TDragBox(QWidget* Parent, std::string BoxName, std::vector<std::string>& Log)
        : QWidget(Parent), FName(std::move(BoxName)), FLog(Log)
    {
    }

    QWidget* DragClientWidget() override { return this; }

    // Source side: how the drag begins, and what it reports.
    bool StartOnMove = false; // immediately, once the mouse moved 5 pixels with the button down
    int StartOnPress = 0;     // after this threshold, begun by the press (0: not on press)
    // When this is empty, DoStartDrag leaves the pointer as it was handed in, and the drag runs
    // with an object that the box did not supply.
    std::function<std::unique_ptr<TDragObject>(TDragBox&)> MakeObject;
    // A null picture makes GetDragImage return false, and the drag then offers no image.
    QImage Picture;
    TPoint HotSpot;
    int Starts = 0;
    int Ends = 0;
    TDragControl* EndTarget = nullptr;
    TPoint EndPos{-1, -1};
    int Moves = 0;
    int Releases = 0;
    std::function<void()> OnEnd;

    // Target side: no rule refuses, as a control without a drag-over handler does.
    std::function<bool(TDragObject&, TDragState, int, int)> AcceptRule;
    // Runs for every notice, after it is logged.
    std::function<void(TDragMessage)> OnNotice;
    // Kept for comparing addresses while the drag still runs, not for use after it.
    TDragObject* LastSource = nullptr;

    void DoStartDrag(std::unique_ptr<TDragObject>& DragObject) override
    {
        ++Starts;
        if (MakeObject)
            DragObject = MakeObject(*this);
    }
    // OnEnd runs last, when the counts and the log line are already written, so a handler that
    // starts another drag cannot disturb this record.
    void DoEndDrag(TDragControl* Target, int X, int Y) override
    {
        ++Ends;
        EndTarget = Target;
        EndPos = Point(X, Y);
        FLog.push_back(FName + " end");
        if (OnEnd)
            OnEnd();
    }
    bool GetDragImage(QImage& Image, TPoint& Spot) override
    {
        if (Picture.isNull())
            return false;
        Image = Picture;
        Spot = HotSpot;
        return true;
    }

    // The line is logged before OnNotice runs, so a notice whose handler throws still appears in
    // the log. The base class handling is then skipped.
    void DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept) override
    {
        LastSource = &Source;
        FLog.push_back(FName + " " + Name(Msg) + " " + std::to_string(Pos.X) + "," + std::to_string(Pos.Y));
        if (OnNotice)
            OnNotice(Msg);
        TDragControl::DragMsg(Msg, Source, Pos, Accept);
    }
    // The rule takes the state before the point, the other way round from DragOver itself.
    void DragOver(TDragObject& Source, int X, int Y, TDragState State, bool& Accept) override
    {
        if (AcceptRule)
            Accept = AcceptRule(Source, State, X, Y);
        else
            TDragControl::DragOver(Source, X, Y, State, Accept);
    }

protected:
    void mousePressEvent(QMouseEvent* Event) override
    {
        FPress = Event->position().toPoint();
        if (StartOnPress > 0)
            BeginDrag(false, StartOnPress);
    }
    // Moves counts before the test for a drag, so it shows whether the box received the mouse at
    // all. The distance is measured in a straight line from the press: 6 pixels down is enough, 4
    // is not.
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        ++Moves;
        const QPoint D = Event->position().toPoint() - FPress;
        if (StartOnMove && (Event->buttons() & Qt::LeftButton) && std::hypot(D.x(), D.y()) >= 5.0)
            BeginDrag(true);
    }
    void mouseReleaseEvent(QMouseEvent*) override { ++Releases; }

private:
    std::string FName;
    std::vector<std::string>& FLog;
    QPoint FPress;
};

// A drag object whose cursor depends on where the pointer is over the source.
class TRowDragObject : public TDragObject
{
public:
    using TDragObject::TDragObject;

    // Y is the height in the source's coordinates. In the upper half the cursor is 7 even when the
    // target refuses; below that a refusal gives crNoDrop.
    TCursor GetDragCursor(bool Accepted, int X, int Y) override
    {
        Asked.push_back(Point(X, Y));
        return Accepted || Y < 50 ? 7 : crNoDrop;
    }

    std::vector<TPoint> Asked;
};

// One window: Left at x 0..99, a plain gap, Right at x 150..249, all 100 high.
class DragManagerTest : public testing::Test
{
public:
    // Simulated mouse input and global positions need a window that is really on screen, so the
    // setup waits until it is exposed.
    void SetUp() override
    {
        Window.setGeometry(60, 40, 260, 100);
        Left = new TDragBox(&Window, "L", Log);
        Left->setGeometry(0, 0, 100, 100);
        Right = new TDragBox(&Window, "R", Log);
        Right->setGeometry(150, 0, 100, 100);
        Left->StartOnMove = true;
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    void TearDown() override
    {
        // Leave no drag and no pressed button behind for the next test.
        if (Manager().Pending())
            Manager().CancelDrag();
        // The point (120, 50) lies in the gap between the boxes, so neither of them counts this
        // release.
        if (ButtonDown)
            QTest::mouseRelease(&Window, Qt::LeftButton, {}, QPoint(120, 50));
    }

    static TDragManager& Manager() { return TDragManager::Instance(); }

    void Press(QWidget* W, QPoint At)
    {
        QTest::mousePress(W, Qt::LeftButton, {}, At);
        ButtonDown = true;
    }
    // ButtonDown has to follow each press and release, because the teardown relies on it to know
    // whether a button is still held.
    void Release(QWidget* W, QPoint At)
    {
        QTest::mouseRelease(W, Qt::LeftButton, {}, At);
        ButtonDown = false;
    }
    static void Move(QWidget* W, QPoint At) { QTest::mouseMove(W, At); }

    // Press on Left at (10, 10) and move 6 down: the drag starts over Left.
    void StartOnLeft()
    {
        Press(Left, QPoint(10, 10));
        Move(Left, QPoint(10, 16));
        ASSERT_TRUE(Manager().Active());
    }

    // The boxes are children of this window, which deletes them. A test that deletes one itself
    // sets its pointer to null.
    QWidget Window;
    TDragBox* Left = nullptr;
    TDragBox* Right = nullptr;
    std::vector<std::string> Log;
    bool ButtonDown = false;
};

TEST_F(DragManagerTest, DragFromOneControlAndDropOnAnother)
{
    Right->AcceptRule = [](TDragObject&, TDragState, int, int) { return true; };
    Left->SetDragCursor(crMultiDrag);
    StartOnLeft();
    EXPECT_EQ(Left->Starts, 1);
    EXPECT_TRUE(Left->Dragging());
    EXPECT_THAT(Log, ElementsAre("L enter 10,16", "L move 10,16"));
    EXPECT_EQ(Manager().CursorId(), crNoDrop) << "Left refuses";
    ASSERT_NE(Manager().DragObject(), nullptr);
    EXPECT_EQ(&Manager().DragObject()->Control(), Left);

    // A second begin while dragging is ignored.
    Left->BeginDrag(true);
    EXPECT_EQ(Left->Starts, 1);

    // The old control hears its leave at the last point it saw.
    Log.clear();
    // The count already includes the move that started the drag; moves made while the drag is
    // active must not add to it.
    const int MovesBefore = Left->Moves;
    Move(Right, QPoint(20, 30));
    EXPECT_THAT(Log, ElementsAre("L leave 10,16", "R enter 20,30", "R move 20,30"));
    EXPECT_EQ(Manager().CursorId(), crMultiDrag) << "the source's drag cursor where accepted";
    EXPECT_EQ(Manager().DragObject()->DragTarget(), Right);
    EXPECT_EQ(Manager().DragObject()->DragTargetPos(), Point(20, 30));
    EXPECT_EQ(Right->LastSource, Manager().DragObject());

    Log.clear();
    Move(Right, QPoint(25, 31));
    Release(Right, QPoint(25, 31));
    // The release is at the point of the last move, so no further move is sent. The target hears
    // its leave before the drop, and the source hears the end last.
    EXPECT_THAT(Log, ElementsAre("R move 25,31", "R leave 25,31", "R drop 25,31", "L end"));
    EXPECT_EQ(Left->Ends, 1);
    EXPECT_EQ(Left->EndTarget, Right);
    EXPECT_EQ(Left->EndPos, Point(25, 31));
    EXPECT_EQ(Left->Moves, MovesBefore) << "the drag holds the mouse";
    EXPECT_EQ(Right->Moves, 0);
    EXPECT_EQ(Left->Releases + Right->Releases, 0);
    EXPECT_FALSE(Manager().Pending());
    EXPECT_FALSE(Left->Dragging());
    EXPECT_EQ(Manager().CursorId(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DragManagerTest, ReleaseAtANewPointMovesThereBeforeDropping)
{
    // Only the lower half accepts. At y 30 the target refuses and at y 60 it accepts, so the drop
    // succeeds only if the release point is asked about first.
    Right->AcceptRule = [](TDragObject&, TDragState State, int, int Y) { return Y >= 50; };
    StartOnLeft();
    Move(Right, QPoint(20, 30));
    Log.clear();
    Release(Right, QPoint(20, 60));
    EXPECT_THAT(Log, ElementsAre("R move 20,60", "R leave 20,60", "R drop 20,60", "L end"));
    EXPECT_EQ(Left->EndTarget, Right);
}

// Every way a drag ends without a drop: the target hears leave and cancel, the source an end
// without a target.
TEST_F(DragManagerTest, DragsThatEndWithoutADrop)
{
    struct Case
    {
        const char* What;
        bool RightAccepts;
        // Each way of ending starts from the same state, a drag standing over Right at (20, 30).
        // Point (-20, 30) of Right is x 130 in the window, inside the gap: Right hears its leave
        // when the pointer goes there, and with no target left at the release, nobody hears a
        // cancel.
        std::function<void(DragManagerTest&)> Finish;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> Cases = {
        {"released over a refusing target",
         false,
         [](DragManagerTest& T) { T.Release(T.Right, QPoint(20, 30)); },
         {"R leave 20,30", "R cancel 20,30", "L end"}},
        {"released over no control",
         true,
         [](DragManagerTest& T) { T.Release(T.Right, QPoint(-20, 30)); },
         {"R leave 20,30", "L end"}},
        {"escape over an accepting target",
         true,
         [](DragManagerTest& T) { QTest::keyClick(&T.Window, Qt::Key_Escape); },
         {"R leave 20,30", "R cancel 20,30", "L end"}},
        {"cancelled by the program",
         true,
         [](DragManagerTest& T) { T.Left->EndDrag(false); },
         {"R leave 20,30", "R cancel 20,30", "L end"}},
        {"the application loses the focus",
         true,
         [](DragManagerTest&) {
             QEvent Deactivate(QEvent::ApplicationDeactivate);
             QCoreApplication::sendEvent(qApp, &Deactivate);
         },
         {"R leave 20,30", "R cancel 20,30", "L end"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Log.clear();
        Left->Ends = 0;
        // Set to a wrong value beforehand, so the null found later proves that the end notice
        // really wrote it.
        Left->EndTarget = Right;
        Right->AcceptRule = [Accepts = C.RightAccepts](TDragObject&, TDragState, int, int) {
            return Accepts;
        };
        StartOnLeft();
        Move(Right, QPoint(20, 30));
        Log.clear();
        C.Finish(*this);
        EXPECT_EQ(Log, C.Expected);
        EXPECT_EQ(Left->Ends, 1);
        EXPECT_EQ(Left->EndTarget, nullptr);
        EXPECT_EQ(Left->EndPos, Point(0, 0));
        EXPECT_FALSE(Manager().Pending());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Escape, EndDrag and the loss of focus end the drag with the button still held. It is let
        // go over the gap before the next case presses again.
        if (ButtonDown)
            Release(&Window, QPoint(120, 50));
    }
}

TEST_F(DragManagerTest, SideButtonsNeitherDropNorEndTheDrag)
{
    Right->AcceptRule = [](TDragObject&, TDragState, int, int) { return true; };
    StartOnLeft();
    Move(Right, QPoint(20, 30));
    Log.clear();
    for (Qt::MouseButton Side : {Qt::BackButton, Qt::ForwardButton})
        QTest::mouseClick(Right, Side, {}, QPoint(20, 30));
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(Manager().Active());
    EXPECT_EQ(Right->Releases, 0) << "the drag still holds the mouse";
    Release(Right, QPoint(20, 30));
    EXPECT_THAT(Log, ElementsAre("R leave 20,30", "R drop 20,30", "L end"));

    // Nor does one end a drag that waits for its threshold.
    Left->StartOnMove = false;
    Left->StartOnPress = 5;
    Press(Left, QPoint(10, 10));
    QTest::mouseClick(Left, Qt::BackButton, {}, QPoint(10, 10));
    EXPECT_TRUE(Manager().Pending());
    Move(Left, QPoint(10, 16));
    EXPECT_TRUE(Manager().Active());
    Release(Left, QPoint(10, 16));
    // Two drags were begun in this test, and each one reports exactly one end.
    EXPECT_EQ(Left->Ends, 2);
}

TEST_F(DragManagerTest, DeferredDragWaitsForTheThreshold)
{
    Left->StartOnMove = false;
    Left->StartOnPress = 5;
    Press(Left, QPoint(10, 10));
    EXPECT_EQ(Left->Starts, 1) << "the drag object is asked for at once";
    EXPECT_TRUE(Manager().Pending());
    EXPECT_FALSE(Manager().Active());

    // The threshold counts per axis, not along the diagonal: (14, 14) is about 5.7 pixels from the
    // press, but only 4 in x and 4 in y, so the drag keeps waiting. At (10, 15) the y distance
    // reaches 5 and it starts.
    Move(Left, QPoint(14, 14));
    Move(Left, QPoint(6, 6));
    EXPECT_THAT(Log, IsEmpty());
    EXPECT_EQ(Left->Moves, 2) << "the control keeps the mouse until the drag starts";

    Move(Left, QPoint(10, 15));
    EXPECT_TRUE(Manager().Active());
    EXPECT_THAT(Log, ElementsAre("L enter 10,15", "L move 10,15"));
    EXPECT_EQ(Left->Moves, 2);
    Release(Left, QPoint(10, 15));
    EXPECT_EQ(Left->Ends, 1);
}

TEST_F(DragManagerTest, DeferredDragEndsQuietlyOnAClick)
{
    Left->StartOnMove = false;
    Left->StartOnPress = 5;
    Press(Left, QPoint(10, 10));
    Move(Left, QPoint(12, 13));
    Release(Left, QPoint(12, 13));
    // The pointer went only 2 and 3 pixels, so no target was ever entered. The source still hears
    // an end, because its start had already been called at the press.
    EXPECT_THAT(Log, ElementsAre("L end"));
    EXPECT_EQ(Left->EndTarget, nullptr);
    EXPECT_EQ(Left->Releases, 1) << "the click reaches the control";
    EXPECT_FALSE(Manager().Pending());
}

TEST_F(DragManagerTest, DragObjectPicksTheCursorInTheSourcesCoordinates)
{
    // The drag owns the object and this is a plain pointer to it, so it is last read before the
    // release that ends the drag.
    TRowDragObject* Object = nullptr;
    Left->MakeObject = [&](TDragBox& Box) {
        auto Made = std::make_unique<TRowDragObject>(Box);
        Object = Made.get();
        return Made;
    };
    StartOnLeft();
    ASSERT_EQ(Manager().DragObject(), Object);
    EXPECT_EQ(Manager().CursorId(), 7) << "over a row of the source, refused";

    Move(Right, QPoint(20, 70));
    EXPECT_EQ(Manager().CursorId(), crNoDrop);
    EXPECT_EQ(Right->LastSource, Object) << "targets see the source's own object";
    ASSERT_FALSE(Object->Asked.empty());
    // Right begins at x 150 of the window and Left at 0, so x 20 on Right is x 170 for the source.
    EXPECT_EQ(Object->Asked.back(), Point(170, 70));
    Release(Right, QPoint(20, 70));
}

TEST_F(DragManagerTest, PictureFollowsTheCursorAndCanBeHidden)
{
    Left->Picture = QImage(40, 20, QImage::Format_ARGB32);
    Left->Picture.fill(Qt::blue);
    Left->HotSpot = Point(5, 6);
    StartOnLeft();
    QWidget* Picture = Manager().DragImageWindow();
    ASSERT_NE(Picture, nullptr);
    EXPECT_TRUE(Manager().DragImageVisible());
    // The hot spot is the pixel of the picture that lies under the cursor, so the window's corner
    // is the cursor position minus (5, 6).
    EXPECT_EQ(Picture->geometry(), QRect(Left->mapToGlobal(QPoint(10, 16)) - QPoint(5, 6), QSize(40, 20)));

    // The picture lies under the cursor, yet the control below it is the target.
    Move(Right, QPoint(20, 30));
    EXPECT_EQ(Manager().DragObject()->DragTarget(), Right);
    EXPECT_EQ(Picture->pos(), Right->mapToGlobal(QPoint(15, 24)));

    Manager().DragObject()->HideDragImage();
    EXPECT_FALSE(Manager().DragImageVisible());
    Move(Right, QPoint(30, 30));
    EXPECT_FALSE(Manager().DragImageVisible()) << "stays hidden while the drag moves";
    Manager().DragObject()->ShowDragImage();
    EXPECT_TRUE(Manager().DragImageVisible());
    // The move made while hidden must still count: (30, 30) minus the hot spot (5, 6) is (25, 24).
    EXPECT_EQ(Picture->pos(), Right->mapToGlobal(QPoint(25, 24)));

    // The guard is needed because the release destroys the window and leaves the plain pointer
    // dangling. It must be null right away, without another run of the event loop.
    QPointer<QWidget> Guard(Picture);
    Release(Right, QPoint(30, 30));
    EXPECT_TRUE(Guard.isNull());
    EXPECT_EQ(Manager().DragImageWindow(), nullptr);
}

TEST_F(DragManagerTest, TransparentPartsOfThePictureAreNotPartOfItsWindow)
{
    // Without a compositing manager a window's transparent pixels show black: the window
    // takes the shape of the picture's opaque part instead.
    Left->Picture = QImage(40, 20, QImage::Format_ARGB32);
    Left->Picture.fill(Qt::transparent);
    for (int y = 5; y < 15; ++y)
        for (int x = 2; x < 12; ++x)
            Left->Picture.setPixelColor(x, y, Qt::darkBlue);
    StartOnLeft();
    QWidget* Picture = Manager().DragImageWindow();
    ASSERT_NE(Picture, nullptr);
    // Columns 2 to 11 and rows 5 to 14 were painted, which is a 10 by 10 region at (2, 5).
    EXPECT_EQ(Picture->mask(), QRegion(2, 5, 10, 10));
    Release(Right, QPoint(30, 30));

    Left->Picture.fill(Qt::transparent);
    // The drag itself must still become active; only its picture window is left out.
    StartOnLeft();
    EXPECT_EQ(Manager().DragImageWindow(), nullptr) << "a picture with nothing to show";
    Release(Right, QPoint(30, 30));
}

TEST_F(DragManagerTest, TargetIsTheNearestDragControlAboveTheWidgetUnderTheCursor)
{
    // The label is a plain widget, so the search climbs to its parent. Its point (5, 5) is
    // reported as (15, 15), because it sits at (10, 10) inside Right.
    auto* Label = new QWidget(Right);
    Label->setGeometry(10, 10, 50, 20);
    Label->show();
    Right->AcceptRule = [](TDragObject&, TDragState, int, int) { return true; };
    StartOnLeft();
    Log.clear();
    Move(Label, QPoint(5, 5));
    EXPECT_THAT(Log, ElementsAre("L leave 10,16", "R enter 15,15", "R move 15,15"));

    Right->setEnabled(false);
    Log.clear();
    Move(Right, QPoint(40, 40));
    // Disabling sends nothing by itself; the next move finds no target, and Right gets its leave
    // with the last point it saw.
    EXPECT_THAT(Log, ElementsAre("R leave 15,15")) << "a disabled control takes no drop";
    EXPECT_EQ(Manager().DragObject()->DragTarget(), nullptr);
    Release(Right, QPoint(40, 40));
    EXPECT_EQ(Left->EndTarget, nullptr);
}

TEST_F(DragManagerTest, TargetThatGoesAwayIsNotCalledAgain)
{
    StartOnLeft();
    Move(Right, QPoint(20, 30));
    // Right is the current target when it is deleted. The move that follows goes to the same place
    // in the window, where only the plain window is left.
    delete Right;
    Right = nullptr;
    Log.clear();
    Move(&Window, QPoint(200, 30));
    Release(&Window, QPoint(200, 30));
    EXPECT_THAT(Log, ElementsAre("L end"));
    EXPECT_EQ(Left->EndTarget, nullptr);
}

TEST_F(DragManagerTest, SourceThatGoesAwayEndsTheDrag)
{
    Left->Picture = QImage(10, 10, QImage::Format_ARGB32);
    Left->Picture.fill(Qt::red);
    StartOnLeft();
    Move(Right, QPoint(20, 30));
    QPointer<QWidget> Picture(Manager().DragImageWindow());
    Log.clear();
    delete Left;
    Left = nullptr;
    // The target hears a cancel with no leave before it, and the source, being destroyed, gets no
    // end notice.
    EXPECT_THAT(Log, ElementsAre("R cancel 20,30"));
    EXPECT_FALSE(Manager().Pending());
    EXPECT_TRUE(Picture.isNull());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Release(Right, QPoint(20, 30));
    EXPECT_EQ(Right->Releases, 1) << "the mouse is the controls' again";
    // Runs whatever is still queued, so that a late event touching the deleted source would show
    // up in this test.
    QCoreApplication::processEvents();
}

TEST_F(DragManagerTest, HandlerMayCancelTheDragItIsAskedAbout)
{
    Right->AcceptRule = [](TDragObject&, TDragState State, int, int) {
        if (State == dsDragEnter)
            TDragManager::Instance().CancelDrag();
        return true;
    };
    StartOnLeft();
    Log.clear();
    Move(Right, QPoint(20, 30));
    // Cancelling inside the enter notice closes the whole drag before the handler returns: the
    // usual move after the enter is missing, and the handler's answer of true no longer matters.
    EXPECT_THAT(Log,
                ElementsAre("L leave 10,16", "R enter 20,30", "R leave 20,30", "R cancel 20,30", "L end"));
    EXPECT_EQ(Left->Ends, 1);
    EXPECT_FALSE(Manager().Pending());
}

TEST_F(DragManagerTest, SourceMayStartAnotherDragFromItsEndNotice)
{
    // The manager has to be done with the first drag before it calls the end notice, otherwise the
    // new drag would be ignored as a second begin.
    Left->OnEnd = [this] { Right->BeginDrag(true); };
    StartOnLeft();
    Release(Left, QPoint(10, 16));
    EXPECT_EQ(Left->Ends, 1);
    EXPECT_EQ(Right->Starts, 1);
    EXPECT_TRUE(Manager().Active());
    EXPECT_EQ(Manager().Source(), Right);
    Manager().CancelDrag();
    EXPECT_EQ(Right->Ends, 1);
}

TEST_F(DragManagerTest, StartThatThrowsLeavesTheNextDragFreeToStart)
{
    Left->MakeObject = [](TDragBox&) -> std::unique_ptr<TDragObject> { throw std::runtime_error("no picture"); };
    EXPECT_THROW(Left->BeginDrag(true), std::runtime_error);
    EXPECT_FALSE(Manager().Pending());
    Left->MakeObject = nullptr;
    Left->BeginDrag(true);
    // The count goes up before the object is made, so the failed start is included. It gets no end
    // notice, which is why Ends is 1 below.
    EXPECT_EQ(Left->Starts, 2);
    EXPECT_TRUE(Manager().Pending());
    EXPECT_EQ(Manager().Source(), Left);
    Manager().CancelDrag();
    EXPECT_EQ(Left->Ends, 1);
}

// A target whose last notice throws: the drag is over all the same, the source hears its end,
// and the next drag can begin.
TEST_F(DragManagerTest, NoticeThatThrowsAtTheEndStillEndsTheDrag)
{
    const struct
    {
        const char* What;
        TDragMessage Throws;
        bool Drop;
        std::vector<std::string> Expected;
    } Cases[] = {
        {"leave", dmDragLeave, true, {"R leave 20,30", "L end"}},
        {"drop", dmDragDrop, true, {"R leave 20,30", "R drop 20,30", "L end"}},
        {"cancel", dmDragCancel, false, {"R leave 20,30", "R cancel 20,30", "L end"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Left->Ends = 0;
        Left->Starts = 0;
        Left->EndTarget = Right;
        Right->AcceptRule = [](TDragObject&, TDragState, int, int) { return true; };
        // The throwing handler of the previous case has to be gone before the new drag starts, and
        // is set again only once Right is the target.
        Right->OnNotice = nullptr;
        StartOnLeft();
        Move(Right, QPoint(20, 30));
        Right->OnNotice = [Throws = C.Throws](TDragMessage Msg) {
            if (Msg == Throws)
                throw std::runtime_error("target failed");
        };
        Log.clear();
        // EndDrag is called directly, not through a mouse release, so that the exception comes
        // straight back to the test; Qt does not support exceptions passing through its event
        // delivery.
        EXPECT_THROW(Left->EndDrag(C.Drop), std::runtime_error);
        EXPECT_EQ(Log, C.Expected);
        EXPECT_EQ(Left->Ends, 1);
        EXPECT_EQ(Left->EndTarget, nullptr);
        EXPECT_FALSE(Manager().Pending());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Ending the drag by a call left the button pressed. This release now reaches Right as
        // ordinary input.
        Release(Right, QPoint(20, 30));
        EXPECT_EQ(Right->Releases, 1) << "the mouse is the controls' again";
        Right->Releases = 0;

        Right->OnNotice = nullptr;
        Left->BeginDrag(true);
        EXPECT_EQ(Left->Starts, 2);
        EXPECT_TRUE(Manager().Active());
        Manager().CancelDrag();
        EXPECT_EQ(Left->Ends, 2);
    }
}

// A scroll area reports in its viewport's coordinates, whatever frame surrounds the viewport.
class TDragArea : public QAbstractScrollArea, public TDragControl
{
public:
    // The top margin moves the viewport away from the area's own corner, so the two coordinate
    // systems differ.
    explicit TDragArea(QWidget* Parent) : QAbstractScrollArea(Parent) { setViewportMargins(0, 12, 0, 0); }
    QWidget* DragClientWidget() override { return viewport(); }
    void DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept) override
    {
        Notices.push_back(Name(Msg) + " " + std::to_string(Pos.X) + "," + std::to_string(Pos.Y));
        TDragControl::DragMsg(Msg, Source, Pos, Accept);
    }
    std::vector<std::string> Notices;
};

TEST_F(DragManagerTest, ScrollAreaHearsItsViewportCoordinates)
{
    auto* Area = new TDragArea(&Window);
    Area->setGeometry(100, 0, 50, 100);
    Area->show();
    // More than 12 means that the frame adds to the margin. Without a real offset, the checks
    // below could not tell area coordinates from viewport coordinates.
    ASSERT_GT(Area->viewport()->mapTo(Area, QPoint(0, 0)).y(), 12);
    StartOnLeft();
    Move(Area->viewport(), QPoint(7, 9));
    EXPECT_THAT(Area->Notices, ElementsAre("enter 7,9", "move 7,9"));
    Release(Area->viewport(), QPoint(7, 9));
    // The area overrides no acceptance, so it refuses, and the release brings a cancel instead of
    // a drop.
    EXPECT_THAT(Area->Notices, ElementsAre("enter 7,9", "move 7,9", "leave 7,9", "cancel 7,9"));
}

} // namespace
