#include "platform/gui/Timer.h"

#include <QObject>
#include <QTimerEvent>

// The Qt side of a timer. It outlives its TTimer when that is destroyed from inside a tick,
// since Qt is still delivering the timer event to it; it is then deleted later.
class TTimer::TEngine : public QObject
{
public:
    explicit TEngine(TTimer* Owner) : FOwner(Owner) {}

    void Start(int Interval)
    {
        Stop();
        FId = startTimer(Interval);
    }
    void Stop()
    {
        if (FId != 0)
            killTimer(FId);
        FId = 0;
    }
    bool Active() const { return FId != 0; }
    void Detach()
    {
        Stop();
        FOwner = nullptr;
    }

protected:
    void timerEvent(QTimerEvent* Event) override
    {
        if (Event->timerId() == FId && FOwner != nullptr)
            FOwner->Elapsed();
    }

private:
    TTimer* FOwner;
    int FId = 0;
};

TTimer::TTimer() : FEngine(new TEngine(this))
{
    Update();
}

TTimer::~TTimer()
{
    if (FDestroyed != nullptr) {
        *FDestroyed = true;
        FEngine->Detach();
        FEngine->deleteLater();
    } else {
        delete FEngine;
    }
}

void TTimer::SetInterval(int Value)
{
    FInterval = Value;
    Update();
}

void TTimer::SetEnabled(bool Value)
{
    FEnabled = Value;
    Update();
}

bool TTimer::Running() const
{
    return FEngine->Active();
}

void TTimer::Update()
{
    if (FEnabled && FInterval > 0)
        FEngine->Start(FInterval);
    else
        FEngine->Stop();
}

void TTimer::Elapsed()
{
    bool Destroyed = false;
    bool* Outer = FDestroyed;
    FDestroyed = &Destroyed;
    DoTimer();
    // The destructor sets the flag through FDestroyed.
    // cppcheck-suppress knownConditionTrueFalse
    if (Destroyed) {
        if (Outer != nullptr)
            *Outer = true;
        return;
    }
    FDestroyed = Outer;
}

void TTimer::DoTimer()
{
    // A copy, so that the handler survives the timer it destroys.
    auto Handler = OnTimer;
    if (Handler)
        Handler(*this);
}
