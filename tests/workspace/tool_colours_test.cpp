// The tool colour and the pen width in EditToolWindow.
#include <gtest/gtest.h>
#include <QTest>

#include "common/edit_fixture.h"
#include "platform/gui/colour_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "platform/gui/screen_pixel.h"
#include "workspace/tool_colours.h"

namespace {

using testsupport::EditFixture;

// Drives the tool window's colour chooser, palette and width box through real widgets, and checks
// that a choice reaches the text box, the drawing panel and the width sample. The fixture tests
// open the tool window first, act on it, then read the results back through Main() and Tools().
// BoxBackground() reads the contrast colour behind the typed text, and PickInDropDown() answers
// the colour dialog by script. InvertColour() is also tested alone with plain numbers, as it needs
// no window.
class ToolColoursTest : public EditFixture {
protected:
    static QColor BoxBackground() { return Main().文字输入编辑框->palette().color(QPalette::Base); }
    // A colour chosen in the drop-down's "其他..." dialog.
    static void PickInDropDown(QColor c) {
        // The answer must be queued before Pick() opens the dialog, and the script has to live
        // until Pick() returns.
        gui::DialogScript script;
        script.Colour(c);
        Tools().颜色选择器1->Pick(-1);
    }
};

TEST(InvertColour, ComplementsEachChannel) {
    struct Case {
        uint32_t in, out;
    };
    // The top byte is dropped: 0xFF123456 gives 0xEDCBA9, with 0xFF - 0x12 = 0xED for the first
    // channel.
    const Case cases[] = {{0x000000, 0xFFFFFF},
                          {0x0000FF, 0xFFFF00},
                          {0x808080, 0x7F7F7F},
                          {0xFF123456, 0xEDCBA9},
                          {0x7F7F7F, 0x808080}};
    for (const Case& c : cases) EXPECT_EQ(InvertColour(c.in), c.out) << std::hex << c.in;
}

TEST_F(ToolColoursTest, PickedColourReachesTextSampleAndTheBoxContrast) {
    OpenTools();
    struct Case {
        QColor picked, background;
    };
    // Grey 0x80 would invert to 0x7F, almost itself, so the box turns white there; 0x7F inverts as
    // usual to 0x80.
    const Case cases[] = {
        {QColor(0x80, 0x80, 0x80), QColor(Qt::white)},  // the one exception
        {QColor(0x7F, 0x7F, 0x7F), QColor(0x80, 0x80, 0x80)},
        {QColor(255, 0, 0), QColor(0, 255, 255)},
    };
    for (const Case& c : cases) {
        PickInDropDown(c.picked);
        EXPECT_EQ(BoxBackground(), c.background) << c.picked.name().toStdString();
        EXPECT_EQ(Main().文字输入编辑框->palette().color(QPalette::Text), c.picked);
        EXPECT_EQ(Main().显图画板->textColour(), c.picked);
        EXPECT_EQ(Tools().画笔粗细外形框->palette().color(QPalette::Window), c.picked);
    }
}

TEST_F(ToolColoursTest, PaletteClickColoursTheTextBeingTypedAndGivesTheBoxTheFocus) {
    OpenTools();
    QTest::mouseClick(Tools().文字选择框, Qt::LeftButton);
    Press(View(100, 50));
    Release(View(100, 50));
    QTest::keyClicks(Main().文字输入编辑框, "ab");
    QLabel* palette = Tools().图片框1;
    // The click goes to the window at mapped coordinates, so Qt itself finds the child under the
    // pointer.
    QTest::mouseClick(palette->window()->windowHandle(), Qt::LeftButton, {},
                      palette->mapTo(palette->window(), QPoint(30, 20)));
    const QColor shown = gui::ScreenPixelAt(palette->mapToGlobal(QPoint(30, 20)));
    EXPECT_NE(shown, QColor(Qt::black));
    EXPECT_EQ(Tools().颜色选择器1->Colour(), shown);
    EXPECT_EQ(Main().文字输入编辑框->palette().color(QPalette::Text), shown);
    EXPECT_EQ(Main().window->focusWidget(), Main().文字输入编辑框);
    EXPECT_EQ(Main().文字输入编辑框->text().toStdString(), "ab");
}

TEST_F(ToolColoursTest, PaletteClickWipesThePenCircle) {
    OpenTools();
    PenOn("9");
    MoveTo(View(100, 100));
    // A circle 9 wide centred on column 100 spans 96 to 104, so column 96 is its left end.
    ASSERT_EQ(Main().可视画板->Pixel(96, 100), QColor(Qt::black));
    QLabel* palette = Tools().图片框1;
    QTest::mouseClick(palette->window()->windowHandle(), Qt::LeftButton, {},
                      palette->mapTo(palette->window(), QPoint(30, 50)));
    EXPECT_EQ(Main().可视画板->Pixel(96, 100), QColor(Qt::white));
}

TEST_F(ToolColoursTest, SpinArrowsStepTheWidthWithinOneToTwenty) {
    OpenTools();
    gui::EditBox* box = Tools().线宽编辑框;
    QWidget* sample = Tools().画笔粗细外形框;
    EXPECT_EQ(gui::Height(sample), 1);
    box->setFocus();
    // The width starts at 1, so 19 presses reach 20.
    for (int w = 2; w <= 20; ++w) {
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(gui::Height(sample), w);
    }
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->text().toStdString(), "20");
    EXPECT_EQ(gui::Height(sample), 20);
    // 25 presses exceed the 19 steps down to 1; the surplus tests the lower stop.
    for (int i = 0; i < 25; ++i) QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text().toStdString(), "1");

    box->selectAll();
    // Typed text is not held to the arrows' range: 0 shrinks the sample to nothing.
    QTest::keyClicks(box, "0");
    EXPECT_EQ(gui::Height(sample), 0);
    box->selectAll();
    QTest::keyClicks(box, "x");
    EXPECT_EQ(gui::Height(sample), 0);
    EXPECT_DOUBLE_EQ(PenWidth(), 0.0);
}

}  // namespace
