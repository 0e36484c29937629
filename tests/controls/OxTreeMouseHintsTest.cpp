// Line hints: which items get one in each mode, where it shows, its handler, and what hides it.
// The timer's ticks are called directly.

#include "OxTreeMouseTestSupport.h"

#include <QCursor>
#include <QKeyEvent>

#include <utility>

namespace {

// Long enough to run past the edge of the client area, which is what makes shmLong show a hint.
const std::string LongText(90, 'W');

// One item whose text fits and one whose text does not. The tests play the timer's part: a move
// arms it and DoTimer stands for the elapsed delay, so nothing waits in real time.
class TreeHints : public TreeInputTest
{
protected:
    void SetUp() override
    {
        TreeInputTest::SetUp();
        Short = Add(nullptr, "Short");
        Long = Add(nullptr, LongText);
        Settle();
    }

    // Rests the mouse on Item's text (the move arms the timer), then lets the delay pass.
    void RestOn(TOxTreeItem* Item)
    {
        Move(TextPoint(Item));
        // A failed ASSERT in a helper leaves the helper alone, not the test that called it. The
        // tests therefore check the hint again after RestOn.
        ASSERT_NE(nullptr, Tree->HintTimer());
        EXPECT_TRUE(Tree->HintTimer()->Running());
        // The delay before showing, in milliseconds; the delay before hiding uses the same timer
        // with 3000.
        EXPECT_EQ(1000, Tree->HintTimer()->Interval());
        Tree->HintTimer()->DoTimer();
    }

    // The window can exist and be hidden, for instance after a veto in OnShowLineHint, so both
    // conditions are needed.
    bool HintShown() const { return Tree->HintWindow() && Tree->HintWindow()->isVisible(); }

    TOxTreeItem* Short = nullptr;
    TOxTreeItem* Long = nullptr;
};

TEST_F(TreeHints, LongModeShowsOnlyCutOrScrolledTexts)
{
    ASSERT_EQ(shmLong, Tree->LineHintMode());
    RestOn(Short);
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(Tree->HintTimer()->Running()) << "the tick disables the timer";

    RestOn(Long);
    ASSERT_TRUE(HintShown()) << "the long text runs past the client edge";
    EXPECT_EQ(QString::fromStdString(LongText), Tree->HintWindow()->Caption());
    // TextLeft counts from the start of the content, so the horizontal scroll is taken off before
    // mapping to the screen. Just the height is compared below.
    const QPoint corner = Client()->mapToGlobal(QPoint(Long->TextLeft - Tree->LeftPosition(), RowTop(Long)));
    EXPECT_EQ(corner.y(), Tree->HintWindow()->geometry().top());

    // Scrolled so that the short text starts left of the client area.
    Tree->SetLeftPosition(Short->TextLeft + 2);
    Settle();
    ASSERT_LT(Short->TextLeft, Tree->LeftPosition());
    // Client x 1 is content x TextLeft + 3 here, a pixel of the text still in view. RestOn is not
    // used because it goes to TextPoint.
    Move(QPoint(1, RowTop(Short) + 5));
    ASSERT_NE(nullptr, Tree->HintTimer());
    Tree->HintTimer()->DoTimer();
    EXPECT_TRUE(HintShown());
}

TEST_F(TreeHints, AllModeShowsEveryTextAndNoneArmsNothing)
{
    Tree->SetLineHintMode(shmAll);
    RestOn(Short);
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(QStringLiteral("Short"), Tree->HintWindow()->Caption());
    // The hint has the tree's background colour, resolved through the tree's palette.
    EXPECT_EQ(ColorToQColor(Tree->BkColor(), Tree->palette()), Tree->HintWindow()->Color());

    Tree->SetLineHintMode(shmNone);
    // Removes the hint of the first half by hand, so the missing timer below speaks for the move
    // alone.
    Tree->HideLineHint();
    Move(TextPoint(Long));
    EXPECT_EQ(nullptr, Tree->HintTimer());
}

TEST_F(TreeHints, HideHintOnTimerHidesAtTheSecondTick)
{
    Tree->SetLineHintMode(shmAll);
    RestOn(Short);
    ASSERT_TRUE(HintShown());
    EXPECT_FALSE(Tree->HintTimer()->Running()) << "shown until something else hides it";

    // With this on, the tick that shows the hint starts the timer again with 3000 instead of
    // leaving it stopped. The second tick then takes away both the window and the timer.
    Tree->SetHideHintOnTimer(true);
    RestOn(Long);
    ASSERT_TRUE(HintShown());
    ASSERT_TRUE(Tree->HintTimer()->Running());
    EXPECT_EQ(3000, Tree->HintTimer()->Interval());
    Tree->HintTimer()->DoTimer();
    EXPECT_EQ(nullptr, Tree->HintWindow());
    EXPECT_EQ(nullptr, Tree->HintTimer()) << "released from inside its own tick";
}

TEST_F(TreeHints, MovesHideTheHintUnlessHideHintOnMoveIsOffAndTheRowStays)
{
    Tree->SetLineHintMode(shmAll);
    RestOn(Long);
    ASSERT_TRUE(HintShown());
    // Three pixels within the same row are enough while HideHintOnMove has its default value.
    Move(TextPoint(Long) - QPoint(3, 0));
    EXPECT_EQ(nullptr, Tree->HintWindow());
    EXPECT_EQ(FromQPoint(TextPoint(Long) - QPoint(3, 0)), Tree->HintPos()) << "a new rest point";

    Tree->SetHideHintOnMove(false);
    RestOn(Long);
    ASSERT_TRUE(HintShown());
    // Also one pixel up, but still inside the row: with the property off, the row decides and not
    // the distance.
    Move(TextPoint(Long) - QPoint(3, 1));
    EXPECT_TRUE(HintShown()) << "the same row";
    Move(TextPoint(Short));
    EXPECT_FALSE(HintShown());
}

TEST_F(TreeHints, KeysAndButtonsHideTheHintOnlyWithHideHintOnMove)
{
    Tree->SetLineHintMode(shmAll);
    RestOn(Long);
    ASSERT_TRUE(HintShown());
    // Sent straight to the tree; a modifier key alone is enough to hide the hint.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(Tree.get(), &shift);
    EXPECT_EQ(nullptr, Tree->HintWindow());

    Tree->SetHideHintOnMove(false);
    RestOn(Short);
    QApplication::sendEvent(Tree.get(), &shift);
    // Neither the key nor the press and release of a button hides the hint now.
    Press(TextPoint(Short), {}, Qt::RightButton);
    Release(TextPoint(Short), {}, Qt::RightButton);
    EXPECT_TRUE(HintShown());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(Tree.get(), &deactivate);
    EXPECT_EQ(nullptr, Tree->HintWindow()) << "an activation change hides it in any case";
}

TEST_F(TreeHints, LeavingTheClientAreaHidesTheHint)
{
    Tree->SetLineHintMode(shmAll);
    // The Leave event goes once to the client widget and once to the tree itself. Either has to
    // drop the window and the timer.
    const std::pair<QObject*, TOxTreeItem*> cases[] = {{Client(), Long}, {Tree.get(), Short}};
    for (auto [receiver, item] : cases) {
        RestOn(item);
        ASSERT_TRUE(HintShown());
        // The pointer goes away, then the tree hears of it.
        QCursor::setPos(Tree->mapToGlobal(QPoint(-50, -50)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(receiver, &leave);
        EXPECT_EQ(nullptr, Tree->HintWindow());
        EXPECT_EQ(nullptr, Tree->HintTimer());
    }
}

TEST_F(TreeHints, HandlerVetoesOrChangesTheText)
{
    Tree->SetLineHintMode(shmAll);
    bool allow = false;
    Tree->OnShowLineHint = [&](TCustomOxTree*, TOxTreeItem* Item, AnsiString& Text, THintWindow* Window,
                               TPoint MousePos, bool& DoShow) {
        EXPECT_EQ(Short, Item);
        EXPECT_NE(nullptr, Window);
        // The handler gets the point where the mouse came to rest.
        EXPECT_EQ(Tree->HintPos(), MousePos);
        Text = "Short, and then some more";
        DoShow = allow;
    };
    RestOn(Short);
    ASSERT_NE(nullptr, Tree->HintWindow()) << "created, kept hidden";
    EXPECT_FALSE(Tree->HintWindow()->isVisible());

    allow = true;
    // Goes elsewhere first, so that RestOn makes a new rest and not a repeated move to the same
    // point.
    Move(QPoint(1, 1));
    RestOn(Short);
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(QStringLiteral("Short, and then some more"), Tree->HintWindow()->Caption());
    // The limit of 10000 pixels keeps the text on one line, so this is its natural width. The
    // window is one pixel wider than the measured rectangle.
    const TRect measured =
        Tree->HintWindow()->CalcHintRect(10000, QStringLiteral("Short, and then some more"));
    EXPECT_EQ(measured.Right - measured.Left + 1, Tree->HintWindow()->width()) << "measured for the new text";
}

TEST_F(TreeHints, HandlerThatDeletesTheItemShowsNoHint)
{
    Tree->SetLineHintMode(shmAll);
    Tree->OnShowLineHint = [&](TCustomOxTree*, TOxTreeItem* Item, AnsiString&, THintWindow*, TPoint, bool&) {
        // The item disappears while its hint is being prepared, so the tree must not use it after
        // the handler returns. DoShow is left untouched: the deletion alone has to prevent the
        // hint.
        Tree->Items()->DeleteItem(Item);
    };
    RestOn(Short);
    EXPECT_EQ(1, Tree->Items()->Count());
    EXPECT_FALSE(HintShown());
    // The next move also clears away a window that was created but not shown.
    Move(QPoint(1, 1));
    EXPECT_EQ(nullptr, Tree->HintWindow());
}

TEST_F(TreeHints, NoHintForARowOffTheScreen)
{
    for (int i = 0; i < 30; ++i)
        Add(nullptr, "More");
    // Short is row 0, so a top index of 5 puts it above the view. ShowLineHint is called directly,
    // without mouse or timer, and has to find this out itself.
    Tree->SetTopIndex(5);
    ASSERT_LT(Tree->VisibleRows().IndexOf(Short), 0);
    Tree->ShowLineHint(Short);
    EXPECT_EQ(nullptr, Tree->HintWindow());
}

} // namespace
