// Window timers.
#include "platform/gui/timer.h"

#include <algorithm>

#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"

namespace gui {

Timer::Timer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // A tick that falls while events are held is dropped, not kept for later.
        if (onTick_ && !EventsHeld()) Guard(onTick_);
    });
}

void Timer::SetInterval(int ms) {
    if (ms <= 0) {
        interval_ = 0;
        timer_.stop();
        return;
    }
    if (ms == interval_ && timer_.isActive()) return;  // same interval: the period runs on
    interval_ = ms;
    // interval_ keeps the value asked for: after SetInterval(5) the timer runs at 16, and a second
    // SetInterval(5) still compares equal.
    timer_.start(std::max(ms, kGranularityMs));
}

}  // namespace gui
