// Pointer without capture: held moves and the release of a routed widget reach the control
// under the pointer; a held press that ends elsewhere is reported once.
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "platform/gui/events.h"

namespace {

struct Seen {
    std::vector<std::string> log;
    void Add(const std::string& what, int x, int y) {
        log.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

struct RoutingFixture : ::testing::Test {
    QWidget window;
    QWidget* source = nullptr;  // the routed widget
    QWidget* other = nullptr;   // a hooked neighbour
    QWidget* plain = nullptr;   // a neighbour without hooks
    QWidget* second = nullptr;  // a control of another window
    QWidget otherWindow;
    Seen seen;
    int lost = 0;

    void SetUp() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        window.setGeometry(100, 100, 300, 200);
        source = new QWidget(&window);
        source->setGeometry(10, 10, 100, 100);
        other = new QWidget(&window);
        other->setGeometry(150, 10, 100, 100);
        plain = new QLabel(&window);
        plain->setGeometry(150, 120, 100, 50);
        otherWindow.setGeometry(500, 100, 100, 100);
        second = new QWidget(&otherWindow);
        second->setGeometry(0, 0, 100, 100);
        const auto hook = [this](const char* name) {
            return [this, name](int, int, int x, int y) {
                seen.Add(name, x, y);
                return true;
            };
        };
        gui::OnMouseMove(source, hook("source move"));
        gui::OnMouseUp(source, hook("source up"));
        gui::OnMouseMove(other, hook("other move"));
        gui::OnMouseUp(other, hook("other up"));
        gui::OnMouseMove(second, hook("second move"));
        gui::RouteHeldPointer(source);
        gui::OnHeldPressLost(source, [this] { ++lost; });
        window.show();
        otherWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&otherWindow));
    }
    QWindow* Win() { return window.windowHandle(); }
};

TEST_F(RoutingFixture, HeldMovesAndTheReleaseGoToTheControlUnderThePointer) {
    QTest::mousePress(Win(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(Win(), QPoint(30, 25));    // over the source: its own
    QTest::mouseMove(Win(), QPoint(160, 30));   // over the neighbour
    QTest::mouseMove(Win(), QPoint(160, 130));  // over a control without hooks: nobody
    QTest::mouseMove(Win(), QPoint(410, 20));   // over the other window's control
    QTest::mouseMove(Win(), QPoint(40, 40));    // back over the source
    QTest::mouseMove(Win(), QPoint(170, 40));
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, QPoint(170, 40));
    EXPECT_EQ(seen.log,
              (std::vector<std::string>{
                  "source move 10,10", "source move 20,15", "other move 10,20", "second move 10,20",
                  "source move 30,30", "other move 20,30", "other up 20,30"}));
    EXPECT_EQ(lost, 1);

    // Without a button the moves are plain hovers again.
    seen.log.clear();
    QTest::mouseMove(Win(), QPoint(160, 50));
    EXPECT_EQ(seen.log, (std::vector<std::string>{"other move 10,40"}));
}

TEST_F(RoutingFixture, AReleaseOverTheWidgetItselfIsItsOwn) {
    QTest::mousePress(Win(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(Win(), QPoint(160, 30));
    QTest::mouseMove(Win(), QPoint(50, 50));
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(seen.log.back(), "source up 40,40");
    EXPECT_EQ(lost, 0);
}

TEST_F(RoutingFixture, HidingTheWidgetEndsTheHeldPress) {
    QTest::mousePress(Win(), Qt::LeftButton, {}, QPoint(20, 20));
    source->hide();
    EXPECT_EQ(lost, 1);
    source->show();
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(lost, 1);  // reported once
}

}  // namespace
