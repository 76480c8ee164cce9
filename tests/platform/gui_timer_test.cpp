// Window timers: same interval keeps the period, 0 stops, 16 ms granularity.
#include <gtest/gtest.h>
#include <QTest>

#include "platform/gui/timer.h"

namespace {

// Checks through the remaining time, the tick count and the two interval getters how setting an
// interval affects a timer that is already running or stopped.
TEST(WindowTimer, SettingTheSameIntervalDoesNotRestartThePeriod) {
    gui::Timer timer;
    timer.SetInterval(1000);
    QTest::qWait(150);
    timer.SetInterval(1000);
    // After 150 ms about 850 remain; a restarted period would show nearly 1000.
    EXPECT_LE(timer.RemainingTime(), 900);
    timer.SetInterval(900);  // a different interval starts a new period
    EXPECT_GT(timer.RemainingTime(), 850);
}

TEST(WindowTimer, ZeroStopsAndNoTickFollows) {
    gui::Timer timer;
    int ticks = 0;
    timer.SetTickHandler([&] { ++ticks; });
    timer.SetInterval(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 2000));
    timer.SetInterval(0);
    const int seen = ticks;
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.Interval(), 0);
    // Four periods of 20 ms, long enough for a tick that survived the stop to show up.
    QTest::qWait(80);
    EXPECT_EQ(ticks, seen);
}

TEST(WindowTimer, ShortIntervalsTickAtTheWindowTimerGranularity) {
    gui::Timer timer;
    timer.SetInterval(5);
    EXPECT_EQ(timer.Interval(), 5);
    EXPECT_EQ(timer.EffectiveInterval(), gui::Timer::kGranularityMs);
    timer.SetInterval(60);
    EXPECT_EQ(timer.EffectiveInterval(), 60);
}

}  // namespace
