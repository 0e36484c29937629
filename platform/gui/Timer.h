#pragma once
// A repeating timer that calls OnTimer every Interval milliseconds while Enabled. Its owner may
// destroy it from inside its own OnTimer handler (the line hints do exactly that).

#include <functional>

class TTimer
{
public:
    TTimer();
    virtual ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // Milliseconds between ticks; 0 stops the timer. Changing it restarts the count.
    int Interval() const { return FInterval; }
    void SetInterval(int Value);
    // Enabling (again) restarts the count from zero.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // True while a tick is scheduled: enabled with a positive interval.
    bool Running() const;

    // Raises OnTimer as if the interval had elapsed. The handler may destroy this timer.
    virtual void DoTimer();

    std::function<void(TTimer& Sender)> OnTimer;

private:
    class TEngine;
    friend class TEngine;

    void Update();
    void Elapsed();

    int FInterval = 1000;
    bool FEnabled = true;
    TEngine* FEngine;
    // Points at a flag on the stack of a running tick, which the destructor sets.
    bool* FDestroyed = nullptr;
};
