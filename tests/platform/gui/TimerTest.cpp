/*
 * Checks when a timer runs, that it repeats, and that its handler may destroy or replace the timer
 * it was called from. Running needs both the enabled flag and an interval above zero. The
 * destruction tests take two ways into the handler, a real tick from the event loop and a direct
 * call of DoTimer, as the object must outlive its handler in both.
 */
#include "platform/gui/Timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs the deletions a timer released from its own tick has left for the event loop.
void FlushDeferredDeletes()
{
    // Null means every receiver. The call is needed because processEvents leaves deferred
    // deletions alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TimerTest, RunsOnlyWhenEnabledWithAPositiveInterval)
{
    TTimer Timer;
    EXPECT_EQ(Timer.Interval(), 1000);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_TRUE(Timer.Running());

    Timer.SetEnabled(false);
    EXPECT_FALSE(Timer.Running());
    Timer.SetInterval(50);
    EXPECT_FALSE(Timer.Running()) << "a new interval does not enable the timer";
    Timer.SetEnabled(true);
    EXPECT_TRUE(Timer.Running());
    Timer.SetInterval(0);
    EXPECT_FALSE(Timer.Running()) << "interval 0 stops it";
    Timer.SetInterval(20);
    EXPECT_TRUE(Timer.Running());
}

TEST(TimerTest, TicksRepeatedlyWithTheSenderPassed)
{
    TTimer Timer;
    int Ticks = 0;
    TTimer* Sender = nullptr;
    Timer.OnTimer = [&](TTimer& T) {
        Sender = &T;
        ++Ticks;
    };
    Timer.SetInterval(5);
    // The wait ends as soon as three ticks are in; five seconds is only the limit for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }, 5000));
    EXPECT_EQ(Sender, &Timer);

    Timer.SetEnabled(false);
    const int Seen = Ticks;
    // A tick that was already waiting when the timer was disabled would be delivered here.
    QCoreApplication::processEvents();
    EXPECT_EQ(Ticks, Seen);
}

// The handler releases its own timer and then still uses what it captured: the owner's pattern
// of freeing the line-hint timer from its tick. Under the sanitizers a freed handler shows here.
TEST(TimerTest, HandlerMayDestroyItsTimerFromARealTick)
{
    auto Timer = std::make_unique<TTimer>();
    int Ticks = 0;
    std::string Seen;
    // Tag is kept inside the handler itself, and 64 characters are too many for a string's
    // built-in buffer, so reading it after the handler was freed would touch freed heap memory.
    Timer->OnTimer = [&Timer, &Ticks, &Seen, Tag = std::string(64, 'h')](TTimer&) {
        ++Ticks;
        Timer.reset();
        Seen = Tag;
    };
    Timer->SetInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Timer == nullptr; }, 5000));
    FlushDeferredDeletes();
    QCoreApplication::processEvents();
    EXPECT_EQ(Ticks, 1);
    EXPECT_EQ(Seen, std::string(64, 'h'));
}

TEST(TimerTest, HandlerMayDestroyItsTimerFromADirectTick)
{
    auto Timer = std::make_unique<TTimer>();
    std::string Seen;
    Timer->OnTimer = [&Timer, &Seen, Tag = std::string(64, 'd')](TTimer&) {
        Timer.reset();
        Seen = Tag;
    };
    Timer->DoTimer();
    EXPECT_EQ(Timer, nullptr);
    EXPECT_EQ(Seen, std::string(64, 'd'));
}

TEST(TimerTest, HandlerMayReplaceItsTimerWithANewOne)
{
    auto Timer = std::make_unique<TTimer>();
    int FirstTicks = 0;
    int SecondTicks = 0;
    Timer->OnTimer = [&](TTimer&) {
        ++FirstTicks;
        // The assignment destroys the timer whose handler is running. The lines after it already
        // set up the new timer, reached through the captured reference to the local pointer.
        Timer = std::make_unique<TTimer>();
        Timer->OnTimer = [&](TTimer&) { ++SecondTicks; };
        Timer->SetInterval(1);
    };
    Timer->SetInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return SecondTicks >= 1; }, 5000));
    FlushDeferredDeletes();
    // The replaced timer must not tick again while the second one is being waited for.
    EXPECT_EQ(FirstTicks, 1);
}

} // namespace
