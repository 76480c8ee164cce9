// A window timer. SetInterval(ms): a positive interval starts the timer, 0 stops it, and
// setting the interval it already has does not restart the running period. The effective
// period is at least 16 ms, as with the system's window timer (a 5 ms timer ticks about every
// 16 ms). Ticks run the tick handler through gui::Guard; none arrive while events are held.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace gui {

class Timer : public QObject {
    Q_OBJECT

public:
    static constexpr int kGranularityMs = 16;

    explicit Timer(QObject* parent = nullptr);

    void SetInterval(int ms);
    int Interval() const { return interval_; }
    bool Running() const { return timer_.isActive(); }
    // Milliseconds until the next tick (-1 when stopped) and the period actually used.
    int RemainingTime() const { return timer_.remainingTime(); }
    int EffectiveInterval() const { return timer_.isActive() ? timer_.interval() : 0; }
    void SetTickHandler(std::function<void()> h) { onTick_ = std::move(h); }

private:
    QTimer timer_;
    int interval_ = 0;
    std::function<void()> onTick_;
};

}  // namespace gui
