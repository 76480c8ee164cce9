// Event hooks: vetoes, Windows key codes, client coordinates, wheel notches, held events.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/events.h"
#include "platform/gui/form_window.h"
#include "platform/gui/geometry.h"

#include "common/test_support.h"

namespace {

// The hook tests compare exact modifier bits, so a modifier key still held from earlier would
// change their results. That is why SetUp ends with the release call.
struct HookFixture : ::testing::Test {
    QWidget window;
    void SetUp() override {
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::ReleaseModifierKeys();
    }
};

TEST(VirtualKeys, KeypadAndMainKeyboardCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int vk;
    };
    // Keypad digits, minus, point and slash share the codes of the main keyboard: keypad 7 gives
    // 55, the code of the character 7. Keypad plus and asterisk keep codes of their own, 107 and
    // 106. On the main keyboard, plus and equal are one key and both give 187.
    const Case cases[] = {
        {Qt::Key_7, Qt::KeypadModifier, 55},      {Qt::Key_0, Qt::KeypadModifier, 48},
        {Qt::Key_Minus, Qt::KeypadModifier, 189}, {Qt::Key_Period, Qt::KeypadModifier, 190},
        {Qt::Key_Comma, Qt::KeypadModifier, 190},  // the decimal key of a comma layout
        {Qt::Key_Comma, Qt::NoModifier, 188},     {Qt::Key_Slash, Qt::KeypadModifier, 191},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},  {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Minus, Qt::NoModifier, 189},     {Qt::Key_Equal, Qt::NoModifier, 187},
        {Qt::Key_Plus, Qt::ShiftModifier, 187},   {Qt::Key_V, Qt::ControlModifier, 86},
        {Qt::Key_Left, Qt::NoModifier, 37},       {Qt::Key_Up, Qt::NoModifier, 38},
        {Qt::Key_Right, Qt::NoModifier, 39},      {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Return, Qt::NoModifier, 13},     {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, Qt::NoModifier, 27},     {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_Delete, Qt::NoModifier, 46},
    };
    for (const Case& c : cases) EXPECT_EQ(gui::VirtualKeyOf(c.key, c.mods), c.vk) << c.key;
}

TEST(VirtualKeys, ModifierBits) {
    EXPECT_EQ(gui::ModifierBitsOf(Qt::ControlModifier), 1);
    EXPECT_EQ(gui::ModifierBitsOf(Qt::ShiftModifier), 2);
    EXPECT_EQ(gui::ModifierBitsOf(Qt::AltModifier), 4);
    // The bits add up, 1 for Control and 2 for Shift. The keypad flag adds nothing, so the sum is
    // 3.
    EXPECT_EQ(gui::ModifierBitsOf(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier), 3);
}

TEST_F(HookFixture, KeyHookSeesKeypadCodesAndVetoesDefaultHandling) {
    auto* edit = new QLineEdit(&window);
    edit->show();
    edit->setFocus();
    std::vector<std::pair<int, int>> keys;
    // The hook runs before the line edit handles the key, and returning false keeps the key from
    // it. Both minus keys arrive as 189, so neither is typed.
    gui::OnKeyDown(edit, [&](int vk, int mods) {
        keys.emplace_back(vk, mods);
        return vk != 189;  // swallow minus keys
    });
    QTest::keyClick(edit, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Minus);
    QTest::keyClick(edit, Qt::Key_A, Qt::ShiftModifier);
    // A click with Shift first presses the Shift key itself, which adds the entry {16, 2} ahead of
    // {65, 2}. QTest takes the text from the key and not from the modifier, so the edit receives a
    // lower-case a.
    EXPECT_EQ(keys,
              (std::vector<std::pair<int, int>>{{189, 0}, {53, 0}, {189, 0}, {16, 2}, {65, 2}}));
    EXPECT_EQ(edit->text(), "5a");
}

TEST_F(HookFixture, MouseHooksGetClientPixelsOfAPanelWithAnEdge) {
    auto* panel = new gui::DrawingPanel(&window);
    // The edge is one pixel wide and lies outside the client area. Widget point (21, 31) is
    // therefore reported as (20, 30), and (1, 1) as (0, 0).
    panel->setStaticEdge(true);
    panel->setGeometry(10, 10, 100, 80);
    panel->show();
    std::vector<std::tuple<char, int, int, int, int>> seen;
    // The three hooks fill one list, each entry tagged with a letter, so the order between
    // different events can be checked too.
    gui::OnMouseDown(panel, [&](int b, int m, int x, int y) {
        seen.emplace_back('d', b, m, x, y);
        return true;
    });
    gui::OnMouseMove(panel, [&](int b, int m, int x, int y) {
        seen.emplace_back('m', b, m, x, y);
        return true;
    });
    gui::OnMouseUp(panel, [&](int b, int m, int x, int y) {
        seen.emplace_back('u', b, m, x, y);
        return true;
    });
    QTest::mouseMove(panel, QPoint(21, 31));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_tuple('m', 0, 0, 20, 30));
    seen.clear();
    QTest::mousePress(panel, Qt::RightButton, Qt::ShiftModifier, QPoint(1, 1));
    QTest::mouseRelease(panel, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    // Moves may be reported between press and release, so only the first and last entries are
    // compared. In both, the first 2 is the right button and the second 2 is Shift.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), std::make_tuple('d', 2, 2, 0, 0));
    EXPECT_EQ(seen.back(), std::make_tuple('u', 2, 2, 4, 5));
}

TEST_F(HookFixture, SecondPressOfADoubleClickIsNoMouseDown) {
    auto* button = new QWidget(&window);
    button->setGeometry(0, 0, 40, 40);
    button->show();
    QString seen;
    gui::OnMouseDown(button, [&](int, int, int, int) {
        seen += 'd';
        return true;
    });
    gui::OnMouseUp(button, [&](int, int, int, int) {
        seen += 'u';
        return true;
    });
    gui::OnDoubleClick(button, [&](int, int, int, int) {
        seen += '2';
        return true;
    });
    const QPoint at = button->mapTo(&window, QPoint(10, 10));
    // Sent to the native window, so Qt itself finds the widget under the point and recognises the
    // double click. The second press reaches only the double-click hook, while its release is
    // still reported as a mouse up: "du2u".
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(seen.toStdString(), "du2u");
}

TEST_F(HookFixture, MovesOverAChildAreNotReportedToTheParent) {
    auto* parent = new QWidget(&window);
    parent->setGeometry(0, 0, 200, 100);
    auto* label = new QLabel("hint", parent);  // a label passes mouse moves on to its parent
    label->setGeometry(100, 0, 50, 20);
    parent->show();
    int parentMoves = 0, labelMoves = 0;
    gui::OnHover(parent, [&](int, int) { ++parentMoves; });
    gui::OnHover(label, [&](int, int) { ++labelMoves; });
    // (110, 10) lies on the label, which covers x 100 to 149 and y 0 to 19, and (20, 50) lies on
    // the bare parent. Each hook must count one move, though the label ignores the first and Qt
    // then offers it to the parent.
    QTest::mouseMove(parent, QPoint(110, 10));
    QTest::mouseMove(parent, QPoint(20, 50));
    EXPECT_EQ(labelMoves, 1);
    EXPECT_EQ(parentMoves, 1);
}

TEST_F(HookFixture, WheelReportsWholeNotchesAndAccumulatesSmallDeltas) {
    auto* panel = new gui::DrawingPanel(&window);
    panel->setGeometry(0, 0, 100, 100);
    panel->show();
    std::vector<int> notches;
    gui::OnWheel(panel, [&](int n, int, int, int) {
        notches.push_back(n);
        return true;
    });
    // Builds an event with only a vertical angle. Qt counts it in eighths of a degree, and 120
    // make one notch.
    auto send = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), panel->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &e);
    };
    send(120);  // away from the user
    // Two notches in one event are one call with -2, not two calls.
    send(-240);
    send(40);
    send(40);
    send(50);  // 130 collected: one notch, 10 kept
    // The 10 left over from the event before complete this one to 120, so it reports a notch
    // although 110 alone would not.
    send(110);
    EXPECT_EQ(notches, (std::vector<int>{1, -2, 1, 1}));
}

TEST_F(HookFixture, NoHookRunsWhileEventsAreHeld) {
    auto* edit = new QLineEdit(&window);
    edit->show();
    edit->setFocus();
    int keys = 0;
    // Would veto every key if it ran. The letter typed below therefore shows that a held hook is
    // skipped altogether, its veto included.
    gui::OnKeyDown(edit, [&](int, int) {
        ++keys;
        return false;
    });
    {
        gui::HoldEvents hold;
        QTest::keyClick(edit, Qt::Key_A);
    }
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(edit->text(), "a");  // held hooks veto nothing either
}

TEST_F(HookFixture, GeometryHelpersClampAndWorkInParentClientPixels) {
    auto* panel = new gui::DrawingPanel(&window);
    panel->setStaticEdge(true);
    auto* child = new QWidget(panel);
    gui::Place(child, 5, 6, 7, 8);
    // Qt counts a child's position from the outer corner of the panel, while Place counts from the
    // client area inside the one-pixel edge. (5, 6) therefore becomes (6, 7).
    EXPECT_EQ(child->pos(), QPoint(6, 7));
    gui::SetWidth(child, -5);
    EXPECT_EQ(gui::Width(child), 0);
    gui::SetLeft(child, 99999);
    // Positions and sizes are cut off at 32627. The limit applies to the client value, the same
    // one that Left reads back, and changing the left side leaves the top at 6.
    EXPECT_EQ(gui::Left(child), 32627);
    EXPECT_EQ(gui::Top(child), 6);
    gui::SetHeight(child, 40000);
    EXPECT_EQ(gui::Height(child), 32627);
}

}  // namespace
