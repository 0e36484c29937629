/*
 * Checks a hint window from measuring to showing. The usual path is CalcHintRect for the size,
 * then ActivateHint with a screen rectangle and the text, which shows the window without taking
 * the focus. ReleaseHandle hides it, and the same object can be activated again. Sizes are
 * compared with the font's own metrics, so the tests do not depend on which font is installed.
 */
#include "platform/gui/HintWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(HintWindowTest, MeasuresTextWithFramePadding)
{
    THintWindow Hint;
    const QFontMetrics Metrics(Hint.font());
    const TRect Short = Hint.CalcHintRect(10000, QStringLiteral("Site"));
    const TRect Long = Hint.CalcHintRect(10000, QStringLiteral("Site name that goes on and on"));

    EXPECT_EQ(Short.TopLeft(), Point(0, 0));
    EXPECT_EQ(Short.Width(), Metrics.horizontalAdvance(QStringLiteral("Site")) + 6);
    EXPECT_GE(Short.Height(), Metrics.height() + 2);
    EXPECT_LT(Short.Height(), 2 * Metrics.height()) << "one line";
    EXPECT_GT(Long.Width(), Short.Width());
    EXPECT_EQ(Long.Height(), Short.Height());
}

TEST(HintWindowTest, WrapsAtTheMaximumWidth)
{
    THintWindow Hint;
    const QString Text = QStringLiteral("one two three four five six seven eight nine ten");
    const TRect Wide = Hint.CalcHintRect(10000, Text);
    const TRect Narrow = Hint.CalcHintRect(60, Text);

    EXPECT_LE(Narrow.Width(), 60 + 6);
    // Wide holds one line, so its height less the 2 pixels of padding is the height of a line; the
    // narrow text must take at least three of them.
    EXPECT_GE(Narrow.Height(), 3 * (Wide.Height() - 2));
}

TEST(HintWindowTest, ShowsAtTheScreenRectangleWithoutTakingTheFocus)
{
    QWidget Owner;
    Owner.setGeometry(20, 20, 200, 100);
    Owner.show();
    Owner.activateWindow();
    Owner.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));

    auto* Hint = new THintWindow(&Owner);
    QPointer<THintWindow> Guard(Hint);
    Hint->SetColor(QColor(0x12, 0x34, 0x56));
    const TRect Size = Hint->CalcHintRect(10000, QStringLiteral("Account"));
    // One pixel wider and one lower than measured, so the geometry check below can only pass if
    // the window takes the rectangle it is given and does not measure again.
    const TRect At = Rect(40, 50, 40 + Size.Width() + 1, 50 + Size.Height() - 1);
    Hint->ActivateHint(At, QStringLiteral("Account"));

    EXPECT_TRUE(Hint->isVisible());
    EXPECT_TRUE(Hint->isWindow());
    EXPECT_EQ(FromQRect(Hint->geometry()), At);
    EXPECT_EQ(Hint->Caption(), QStringLiteral("Account"));
    EXPECT_EQ(QApplication::focusWidget(), &Owner);
    const QImage Pixels = Hint->grab().toImage();
    // The sample lies near the right edge at half height, inside the frame and in the padding
    // after the text, so it shows the background colour.
    EXPECT_EQ(Pixels.pixelColor(Pixels.width() - 3, Pixels.height() / 2), QColor(0x12, 0x34, 0x56));

    Hint->ReleaseHandle();
    EXPECT_FALSE(Hint->isVisible());
    Hint->ActivateHint(At, QStringLiteral("Again"));
    EXPECT_TRUE(Hint->isVisible());
    EXPECT_EQ(Hint->Caption(), QStringLiteral("Again"));

    delete Hint;
    EXPECT_TRUE(Guard.isNull());
}

TEST(HintWindowTest, OwnerTakesTheWindowWithIt)
{
    auto Owner = std::make_unique<QWidget>();
    QPointer<THintWindow> Hint = new THintWindow(Owner.get());
    Hint->ActivateHint(Rect(10, 10, 60, 30), QStringLiteral("x"));
    Owner.reset();
    // The test never deletes the hint itself: as a child widget it goes with its owner, and the
    // QPointer turns null.
    EXPECT_TRUE(Hint.isNull());
}

TEST(HintWindowTest, StaysOnTheScreen)
{
    const QRect Area = QGuiApplication::primaryScreen()->geometry();
    THintWindow Hint;
    struct Case
    {
        TRect At;
        const char* What;
    } Cases[] = {
        {Rect(Area.right() - 10, 40, Area.right() + 90, 60), "past the right edge"},
        {Rect(40, Area.bottom() - 5, 140, Area.bottom() + 15), "past the bottom"},
        {Rect(Area.left() - 30, Area.top() - 8, Area.left() + 70, Area.top() + 12), "above and left"},
    };
    for (const Case& C : Cases) {
        Hint.ActivateHint(C.At, QStringLiteral("hint"));
        const QRect Shown = Hint.geometry();
        EXPECT_TRUE(Area.contains(Shown)) << C.What;
        // The window is moved onto the screen, not cut to fit it.
        EXPECT_EQ(Shown.size(), QSize(C.At.Width(), C.At.Height())) << C.What;
    }
}

} // namespace
