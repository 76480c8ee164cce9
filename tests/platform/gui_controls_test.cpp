// Scroll bars, combo and check boxes, colour picker and status bar: code writes raise
// nothing, the user's changes raise once.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "platform/gui/colour_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/events.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/status_bar.h"

namespace {

// Drives the widgets two ways, by writes from code and by slider actions, keys or mouse clicks
// standing in for the user, and checks through counters or logs which of them reached the
// registered handlers. The scroll bar tests share a bar with the range 1 to 100 in an exposed
// window, and its handler logs into a vector that adds up over the whole test. The other tests
// build their widgets locally and attach the handlers before the first write under test, so an
// unwanted call would be counted. Colour dialogs are answered by a script instead of a person.
struct ScrollBarFixture : ::testing::Test {
    QWidget window;
    // The window is the parent and deletes the bar; it must stay declared before the bar, because
    // its address is used here.
    gui::ScrollBar* bar = new gui::ScrollBar(Qt::Horizontal, &window);
    std::vector<int> changes;  // Position() seen by each changed call

    void SetUp() override {
        // The arrow clicks at x = 195 and x = 4 rely on this width of 200.
        bar->setGeometry(0, 0, 200, 16);
        bar->SetMinimum(1);
        bar->SetMaximum(100);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        // The handler reads the position back, so the log also proves that Position() is already
        // new when the call comes.
        bar->SetChangedHandler([this] { changes.push_back(bar->Position()); });
        window.resize(220, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// A disabled bar looks like one that cannot scroll: no thumb, so its position does not show.
// An enabled bar does show where it stands.
TEST_F(ScrollBarFixture, DisabledBarDrawsNoThumb) {
    const auto looksAt = [this](int position) {
        bar->SetPosition(position);
        return bar->grab().toImage();
    };
    // Without this check the equalities below would also hold for a bar that never paints its
    // position.
    EXPECT_NE(looksAt(1), looksAt(100));
    const QImage enabled = looksAt(1);  // the thumb at the top end
    bar->SetEnabled(false);
    const QImage start = looksAt(1);
    EXPECT_EQ(start, looksAt(50));
    EXPECT_EQ(start, looksAt(100));
    // It is still a scroll bar: its trough is drawn as an enabled bar's, away from the thumb.
    const int x = start.width() * 3 / 4;
    // At a width of 200 the compared column is 150, while position 1 keeps the enabled bar's thumb
    // at the other end.
    for (int y = 0; y < start.height(); ++y) {
        EXPECT_EQ(start.pixel(x, y), enabled.pixel(x, y)) << y;
    }
}

TEST_F(ScrollBarFixture, WrittenPositionIsStoredUnclampedAndRaisesNothing) {
    // 0 and -3 lie below the range and 250 above it: after writing 250, Position() gives 250 but
    // value() gives 100. The last number, -3, is the one expected again after the range change.
    for (int written : {0, 50, 1, 250, -3}) {
        bar->SetPosition(written);
        EXPECT_EQ(bar->Position(), written);
        EXPECT_EQ(bar->value(), std::clamp(written, 1, 100));
    }
    bar->SetMaximum(20);  // the range change clamps what is shown, not what was written
    EXPECT_EQ(bar->Position(), -3);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ScrollBarFixture, UserStepsRaiseOncePerChange) {
    // Zero is stored but shown as 1. A step counted from the stored number would give 1, so the
    // expected 2 proves that steps start from value().
    bar->SetPosition(0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // from 1 (shown) to 2
    // The page step of 10 leads from 2 to 12.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(changes, (std::vector<int>{2, 12}));
    // This write is not logged either, so the size stays 2 only if both it and the blocked step
    // are silent.
    bar->SetPosition(100);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // at the end: no change
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ScrollBarFixture, ArrowClicksAreUserChanges) {
    bar->SetPosition(50);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(195, 8));  // the right arrow
    // Stops the test before changes[0] is read from an empty vector.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], 51);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, 8));  // the left arrow
    EXPECT_EQ(changes, (std::vector<int>{51, 50}));
}

TEST_F(ScrollBarFixture, DraggingTheThumbRaisesOnEveryStep) {
    bar->SetPosition(1);
    // With the slider held down and tracking on, which is Qt's default, each new slider position
    // becomes the value at once. The release finds nothing left to apply and adds no third entry.
    bar->setSliderDown(true);
    bar->setSliderPosition(10);
    bar->setSliderPosition(20);
    bar->setSliderDown(false);
    EXPECT_EQ(changes, (std::vector<int>{10, 20}));
}

TEST_F(ScrollBarFixture, MouseDownAndUpHandlersSeeTheLeftButton) {
    std::vector<std::pair<char, int>> seen;
    bar->SetMouseDownHandler([&](int b, int, int, int) {
        seen.emplace_back('d', b);
        return true;
    });
    bar->SetMouseUpHandler([&](int b, int, int, int) {
        seen.emplace_back('u', b);
        return true;
    });
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(100, 8));
    // The left button arrives as 1, and one click gives exactly one press followed by one release.
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'d', 1}, {'u', 1}}));
}

TEST(UserOnlyEvents, ComboAndCheckBoxWritesFromCodeRaiseNothing) {
    QWidget window;
    auto* combo = new QComboBox(&window);
    // Filling an empty combo box makes its first item current, so this comes before the handler is
    // attached.
    combo->addItems({"默认", "自定义", "身份证"});
    auto* check = new QCheckBox(&window);
    // Moved down so that the combo box does not cover it and take its click.
    check->move(0, 40);
    std::vector<int> activated;
    int clicked = 0;
    gui::OnActivated(combo, [&](int i) { activated.push_back(i); });
    gui::OnClicked(check, [&] { ++clicked; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // These writes also set the starting point for the user's part: Up then goes from index 2 to
    // 1, and the click turns a checked box off.
    combo->setCurrentIndex(2);
    check->setChecked(true);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(clicked, 0);

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);  // a selection by the user
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(activated, std::vector<int>{1});
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(check->isChecked());
}

TEST(ColourPicker, CodeWriteRaisesNothingAndUserPickRaisesOnce) {
    gui::ColourPicker picker;
    int picked = 0;
    picker.SetPickedHandler([&] { ++picked; });
    // Red is the lowest byte: FF red, FF green and 00 blue make yellow. In the same way QColor(1,
    // 2, 3) reads back as 0x00030201 below.
    picker.SetColourRef(0x0000FFFF);  // yellow as 0x00BBGGRR
    EXPECT_EQ(picker.Colour(), QColor(255, 255, 0));
    EXPECT_EQ(picker.ColourRef(), 0x0000FFFFu);
    picker.SetColour(QColor(1, 2, 3, 0));  // no transparent colours
    EXPECT_EQ(picker.Colour().alpha(), 255);
    EXPECT_EQ(picker.ColourRef(), 0x00030201u);
    EXPECT_EQ(picked, 0);

    picker.Pick(9);  // a standard colour
    EXPECT_EQ(picker.Colour(), gui::ColourPicker::StandardColours()[9]);
    EXPECT_EQ(picked, 1);
}

TEST(ColourPicker, OtherAsksTheColourDialogAndCancelChangesNothing) {
    // While the script lives it takes the place of the real dialog service, so no dialog waits for
    // a person.
    gui::DialogScript script;
    gui::ColourPicker picker;
    picker.SetColour(Qt::yellow);
    int picked = 0;
    picker.SetPickedHandler([&] { ++picked; });
    // The empty answer is the cancel. Each Pick(-1) uses up one answer, so the first pick is
    // cancelled and the second gets the colour.
    script.Colour(std::nullopt);
    script.Colour(QColor(10, 20, 30));
    picker.Pick(-1);
    EXPECT_EQ(picker.Colour(), QColor(Qt::yellow));
    EXPECT_EQ(picked, 0);
    picker.Pick(-1);
    EXPECT_EQ(picker.Colour(), QColor(10, 20, 30));
    EXPECT_EQ(picked, 1);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].kind, gui::DialogKind::Colour);
    // The second dialog still starts from yellow, since the cancelled one left the colour alone.
    EXPECT_EQ(script.Shown()[1].initialColour, QColor(Qt::yellow));
}

TEST(ColourPicker, ClickOpensTheDropDownWithOther) {
    gui::ColourPicker picker;
    picker.resize(60, 20);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    int picked = 0;
    picker.SetPickedHandler([&] { ++picked; });
    QStringList texts;
    // Set up before the click, so that it can work the menu while that is open. The checks follow
    // the click directly, so the menu must have been read and closed by then.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) texts << a->text();
        // The first entry is standard colour 0, which Return then picks; the entry for other
        // colours comes last.
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(&picker, Qt::LeftButton);
    EXPECT_EQ(texts.last(), "其他...");
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(picker.Colour(), gui::ColourPicker::StandardColours()[0]);
}

TEST(StatusBar, OnePartTextAndMovesOverTheTextReachTheBar) {
    QWidget window;
    auto* bar = new gui::StatusBar(&window);
    bar->setGeometry(0, 0, 300, 20);
    bar->SetPartText(0, "您可以打开一图片文件或通过拍照来采集头像");
    // The bar has a single part, so text for index 1 is dropped and reads back empty.
    bar->SetPartText(1, "ignored");
    EXPECT_EQ(bar->PartText(0), "您可以打开一图片文件或通过拍照来采集头像");
    EXPECT_EQ(bar->PartText(1), "");
    int hovers = 0;
    gui::OnHover(bar, [&](int, int) { ++hovers; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The move goes to the native window, not to the bar, so Qt itself finds the widget under (40,
    // 10). The bar must notice the move even if a child showing the text lies there.
    QTest::mouseMove(window.windowHandle(), QPoint(40, 10));
    EXPECT_EQ(hovers, 1);
}

}  // namespace
