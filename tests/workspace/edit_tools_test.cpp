// EditToolWindow beside MainWindow and the switching of the three tools, through the real
// menu item, check boxes and right clicks.
#include <gtest/gtest.h>
#include <QScreen>
#include <QTest>

#include "common/edit_fixture.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "workspace/tool_pointers.h"

namespace {

using testsupport::EditFixture;

// Cases share global state: the EditTools flags, the PictureView record and the view's pointer.
// Input goes in as mouse and key events or menu triggers, and the checks read those records and
// the panel's pixels.
class EditToolsTest : public EditFixture {
protected:
    // A mark on ViewPanel only: a redraw of the view from DisplayPanel wipes it.
    static void MarkView() { Main().可视画板->SetPixel(3, 3, Qt::red); }
    // True once the pixel at (3, 3) is no longer pure red, so it tells a redraw from none only
    // after MarkView and over a picture that isn't red there.
    static bool MarkWiped() { return Main().可视画板->Pixel(3, 3) != QColor(Qt::red); }

    // Text tool on with "ab" typed into the box placed at (60, 60).
    static void TypePendingText() {
        EditToolWindowUi& t = Tools();
        // A click toggles the box, so clicking one that is already ticked would switch the text
        // tool off. The ASSERT below leaves only this helper on failure; the calling test runs on.
        if (!t.文字选择框->isChecked()) QTest::mouseClick(t.文字选择框, Qt::LeftButton);
        Press(View(60, 60));
        Release(View(60, 60));
        ASSERT_FALSE(Main().文字输入编辑框->isHidden());
        QTest::keyClicks(Main().文字输入编辑框, "ab");
    }
};

TEST_F(EditToolsTest, MenuNeedsAPictureThenShowsTheWindowBesideMainWindow) {
    {
        // The script lives only in this block. Once it is gone, a dialog opened by the steps below
        // fails the test instead of being answered.
        gui::DialogScript script;
        Main().menuEdit->trigger();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().text.toStdString(), "请打开一张图片或拍照一幅图象再进行操作。");
        EXPECT_EQ(script.Last().caption.toStdString(), "提示");
        EXPECT_EQ(script.Last().icon, gui::Icon::None);
    }
    EXPECT_EQ(EditTools.toolWindowShown, 0);
    EXPECT_TRUE(Tools().window->isHidden());

    OpenTools();
    EditToolWindow* tools = Tools().window;
    EXPECT_TRUE(tools->isVisible());
    EXPECT_EQ(tools->size(), QSize(75, 318));
    EXPECT_EQ(tools->parentWidget(), Main().window);
    const QPoint corner = Main().window->Position();
    // The offset -75 is the tool window's own width, so its right edge meets MainWindow's left
    // edge. This holds only while MainWindow stands at least 75 pixels from the left of the work
    // area; nearer than that the position is clamped.
    EXPECT_EQ(tools->Position(), corner + QPoint(-75, 75));
    EXPECT_EQ(Main().window->focusWidget(), Main().可视画板);

    // Moving MainWindow takes the tool window along, shown or hidden.
    Main().window->SetPosition(corner.x() + 30, corner.y() + 20);
    // Compared with the position read back, not with corner + (30, 20), so the check is about the
    // offset between the windows and not about where the window system put MainWindow.
    EXPECT_EQ(tools->Position(), Main().window->Position() + QPoint(-75, 75));
    Main().menuEdit->trigger();
    EXPECT_TRUE(tools->isHidden());
    Main().window->SetPosition(corner.x(), corner.y());
    EXPECT_EQ(tools->Position(), corner + QPoint(-75, 75));
}

TEST_F(EditToolsTest, TheToolWindowHasAFixedBorderAndNoCaption) {
    OpenTools();
    EditToolWindow* tools = Tools().window;
    const Qt::WindowFlags flags = tools->windowFlags();
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    // Qt::Tool shares bits with the other window types, so a plain & would be nonzero for an
    // ordinary window too. Masking out the type and comparing it whole is what tells them apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    // Without this hint Qt adds the default caption and buttons for the window type, whatever
    // other hints are left out.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    // 75 x 318 outside, fixed; the client area inside the 3-pixel border holds every control.
    EXPECT_EQ(tools->size(), QSize(75, 318));
    // Equal minimum and maximum sizes are what keeps a Qt window from being resized.
    EXPECT_EQ(tools->minimumSize(), tools->maximumSize());
    QWidget* client = Tools().centralwidget;
    // 75 - 2 * 3 = 69 wide and 318 - 2 * 3 = 312 high.
    EXPECT_EQ(client->geometry(), QRect(3, 3, 69, 312));
    // Direct children only: geometry() is relative to the parent, so a deeper widget's rectangle
    // could not be compared with the client's.
    for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(client->rect().contains(control->geometry()))
            << control->objectName().toStdString();
    }
    // The border is drawn: raised, light on the top and left, dark on the bottom and right.
    const QImage shown = tools->grab().toImage();
    const QPalette& pal = tools->palette();
    // Columns 0 and 74 are the outermost of the 75. The heights keep clear of the corners, where
    // the light and dark edges meet.
    for (int y : {10, 150, 300}) {
        EXPECT_EQ(shown.pixel(0, y), pal.color(QPalette::Light).rgb()) << y;
        EXPECT_EQ(shown.pixel(74, y), pal.color(QPalette::Shadow).rgb()) << y;
    }
    EXPECT_EQ(shown.pixel(37, 0), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(shown.pixel(37, 317), pal.color(QPalette::Shadow).rgb());
    // If the palette had the same colour for both, the light edge checks above would pass on a
    // plain background with no border drawn.
    EXPECT_NE(pal.color(QPalette::Light).rgb(), pal.color(QPalette::Window).rgb());
}

TEST_F(EditToolsTest, TheToolWindowStaysOnTheScreenOfMainWindow) {
    OpenTools();
    EditToolWindow* tools = Tools().window;
    const QRect area = Main().window->screen()->availableGeometry();
    // The frame's size, not size(), because the window system may add to the outside and the
    // bottom limit applies to the whole.
    const QSize outer = tools->frameGeometry().size();
    // MainWindow's corner plus (-75, 75), then held inside the work area. At (40, 100) that gives
    // x = 40 - 75 = -35, which becomes 0, and y = 175. In the last row y would be height - 120 +
    // 75 = height - 45, too low for a window 318 high, so its bottom edge is put on the area's.
    const struct {
        const char* what;
        QPoint main;      // MainWindow's corner, from the work area's corner
        QPoint expected;  // the tool window's, from the same corner
    } cases[] = {
        {"room on the left", {200, 100}, {125, 175}},
        {"near the left edge", {40, 100}, {0, 175}},
        {"at the left edge", {0, 0}, {0, 75}},
        {"near the bottom", {200, area.height() - 120}, {125, area.height() - outer.height()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Main().window->SetPosition(area.left() + c.main.x(), area.top() + c.main.y());
        EXPECT_EQ(tools->Position(), area.topLeft() + c.expected);
        EXPECT_TRUE(area.contains(tools->frameGeometry()));
    }
}

// Each row sets up a state, clicks one box and compares the outcome. The click toggles, so whether
// it ticks or unticks follows from the state before it.
TEST_F(EditToolsTest, EachSwitchRunsWhatItsRowSays) {
    enum class Before { None, Pen, PendingText, Eyedropper };
    struct Case {
        const char* name;
        Before before;
        QPushButton* EditToolWindowUi::*box;
        bool refreshed;  // the view is redrawn from DisplayPanel
        bool committed;  // pending text becomes part of the picture
        ToolPointer pointer;
        int pen, text, eyedropper;
    };
    // Two rules run through the rows: the view is redrawn when the pen or pending text was on
    // before, not when nothing or the eyedropper was; and a commit happens exactly when text was
    // pending.
    const Case cases[] = {
        {"pen ticked, text pending", Before::PendingText, &EditToolWindowUi::画笔选择框, true, true,
         ToolPointer::Pen, 1, 0, 0},
        {"pen unticked", Before::Pen, &EditToolWindowUi::画笔选择框, true, false,
         ToolPointer::Default, 0, 0, 0},
        {"text ticked, pen on", Before::Pen, &EditToolWindowUi::文字选择框, true, false,
         ToolPointer::IBeam, 0, 1, 0},
        {"text ticked, nothing on", Before::None, &EditToolWindowUi::文字选择框, false, false,
         ToolPointer::IBeam, 0, 1, 0},
        {"text unticked, text pending", Before::PendingText, &EditToolWindowUi::文字选择框, true,
         true, ToolPointer::Default, 0, 0, 0},
        {"eyedropper ticked, pen on", Before::Pen, &EditToolWindowUi::吸管选择框, true, false,
         ToolPointer::Eyedropper, 0, 0, 1},
        {"eyedropper ticked, text pending", Before::PendingText, &EditToolWindowUi::吸管选择框,
         true, true, ToolPointer::Eyedropper, 0, 0, 1},
        {"eyedropper unticked", Before::Eyedropper, &EditToolWindowUi::吸管选择框, false, false,
         ToolPointer::Default, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened afresh for each row, since a row that commits leaves the zoom at 1.0 and the
        // check below needs it to start at 0.5.
        OpenTools(1000, 800, 0.5);
        EditToolWindowUi& t = Tools();
        switch (c.before) {
        case Before::None:
            break;
        case Before::Pen:
            QTest::mouseClick(t.画笔选择框, Qt::LeftButton);
            break;
        case Before::PendingText:
            TypePendingText();
            break;
        case Before::Eyedropper:
            QTest::mouseClick(t.吸管选择框, Qt::LeftButton);
            break;
        }
        ASSERT_DOUBLE_EQ(PictureView.zoom, 0.5);
        // Marked only after the setup, whose own clicks may redraw the view and would wipe the
        // mark too early.
        MarkView();
        QTest::mouseClick(t.*c.box, Qt::LeftButton);
        EXPECT_EQ(MarkWiped(), c.refreshed);
        // Committing makes the displayed picture the picture itself, so the zoom goes from 0.5 to
        // 1.0. An unchanged 0.5 therefore means nothing was committed.
        EXPECT_EQ(PictureView.zoom == 1.0, c.committed);
        EXPECT_EQ(ViewPointer(), c.pointer);
        EXPECT_EQ(EditTools.penOn, c.pen);
        EXPECT_EQ(EditTools.textOn, c.text);
        EXPECT_EQ(EditTools.eyedropperOn, c.eyedropper);
        EXPECT_EQ(t.画笔选择框->isChecked(), c.pen == 1);
        EXPECT_EQ(t.文字选择框->isChecked(), c.text == 1);
        EXPECT_EQ(t.吸管选择框->isChecked(), c.eyedropper == 1);
        // The view is the focus of MainWindow (the activation itself comes from the window
        // system later).
        EXPECT_EQ(Main().window->focusWidget(), Main().可视画板);
        if (c.committed) {
            EXPECT_TRUE(Main().文字输入编辑框->isHidden());
        }
        // Back to no tool and no window for the next row.
        RightClick(View(200, 200));
        // The menu item toggles the window, so this trigger hides it. The right click before it
        // has already switched the tools off.
        Main().menuEdit->trigger();
    }
}

TEST_F(EditToolsTest, RightClickCancelsEveryToolAndCommitsTheTextBox) {
    OpenTools(1000, 800, 0.5);
    TypePendingText();
    RightClick(View(200, 200));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    EXPECT_TRUE(Main().文字输入编辑框->isHidden());
    EXPECT_TRUE(Main().文字输入编辑框->text().isEmpty());
    EXPECT_EQ(EditTools.textOn, 0);
    EXPECT_FALSE(Tools().文字选择框->isChecked());
    EXPECT_EQ(ViewPointer(), ToolPointer::Default);
    EXPECT_TRUE(Tools().window->isVisible());  // the window stays
    EXPECT_EQ(EditTools.toolWindowShown, 1);

    // With the text tool on and the box empty the display is still committed.
    testsupport::ShowInView(testsupport::PlainPicture(1000, 800, Qt::white), 0.5);
    QTest::mouseClick(Tools().文字选择框, Qt::LeftButton);
    RightClick(View(200, 200));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    // The committed picture has the displayed size: 1000 * 0.5 = 500 by 800 * 0.5 = 400.
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(500, 400));
}

// A right press on the text tool's box itself cancels the tools as one on the view does.
TEST_F(EditToolsTest, RightClickOnTheTextBoxCancelsEveryTool) {
    OpenTools(1000, 800, 0.5);
    TypePendingText();
    QWidget* box = Main().文字输入编辑框;
    RightClick(Over(box, box->width() / 2, box->height() / 2));
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(Main().文字输入编辑框->text().isEmpty());
    EXPECT_EQ(EditTools.textOn, 0);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);  // the text went into the picture
}

TEST_F(EditToolsTest, RightClickOverTheFrameDropsTheSizeAllPointer) {
    OpenTools();
    testsupport::PutFrame(100, 60, 80, 90);
    // The frame covers x 100 to 179 and y 60 to 149, so (100, 100) lies on its first column. The
    // pointer has to be SizeAll first, or its reset by the right click would show nothing.
    MoveTo(View(100, 100));
    ASSERT_EQ(ViewPointer(), ToolPointer::SizeAll);
    RightClick(View(100, 100));
    EXPECT_EQ(ViewPointer(), ToolPointer::Default);
    Press(View(100, 100));  // no move in between: no drag
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
    Release(View(100, 100));
}

TEST_F(EditToolsTest, HidingTheWindowSwitchesToolsOffWithoutARedraw) {
    OpenTools();
    PenOn("9");
    MoveTo(View(100, 100));
    // Four pixels left of the pointer, 100 - 4 = 96, is on the pen's circle. The ASSERT makes sure
    // the circle was drawn there; otherwise finding the same colour later would prove nothing.
    const QColor circle = Main().可视画板->Pixel(96, 100);
    ASSERT_EQ(circle, QColor(Qt::black));
    Main().menuEdit->trigger();
    EXPECT_EQ(EditTools.toolWindowShown, 0);
    EXPECT_EQ(EditTools.penOn, 0);
    EXPECT_FALSE(Tools().画笔选择框->isChecked());
    EXPECT_EQ(ViewPointer(), ToolPointer::Default);
    EXPECT_EQ(Main().可视画板->Pixel(96, 100), circle);  // the circle stays until the next redraw
}

TEST_F(EditToolsTest, ClosingTheWindowIsRefusedSoOnlyTheEditMenuHidesIt) {
    OpenTools();
    // close() returns false when the widget ignores the close event, so the window stays visible
    // and toolWindowShown stays in step with it.
    EXPECT_FALSE(Tools().window->close());
    EXPECT_TRUE(Tools().window->isVisible());
    EXPECT_EQ(EditTools.toolWindowShown, 1);
}

TEST_F(EditToolsTest, ReapplyArmsTheTickedToolAgain) {
    struct Case {
        const char* name;
        QPushButton* EditToolWindowUi::*box;
        bool includeText;
        ToolPointer pointer;
        // Null where no flag is expected to be set; the loop must test it before use, as going
        // through a null member pointer is undefined.
        int EditToolsRecord::*flag;
    };
    const Case cases[] = {
        {"pen", &EditToolWindowUi::画笔选择框, false, ToolPointer::Pen, &EditToolsRecord::penOn},
        {"eyedropper", &EditToolWindowUi::吸管选择框, false, ToolPointer::Eyedropper,
         &EditToolsRecord::eyedropperOn},
        {"text included", &EditToolWindowUi::文字选择框, true, ToolPointer::IBeam,
         &EditToolsRecord::textOn},
        {"text left out", &EditToolWindowUi::文字选择框, false, ToolPointer::Default, nullptr},
    };
    OpenTools();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (Tools().*c.box)->setChecked(true);
        // Flags and pointer are cleared after the tick, so whatever is armed below comes from
        // ReapplyToolCursor reading the ticked box and not from the ticking.
        EditTools.penOn = EditTools.textOn = EditTools.eyedropperOn = 0;
        SetViewPointer(ToolPointer::Default);
        ReapplyToolCursor(c.includeText);
        EXPECT_EQ(ViewPointer(), c.pointer);
        if (c.flag) {
            EXPECT_EQ(EditTools.*c.flag, 1);
        }
        (Tools().*c.box)->setChecked(false);
    }
    // With the window hidden nothing is armed.
    Tools().画笔选择框->setChecked(true);
    Main().menuEdit->trigger();
    // Hiding the window unticks the boxes, so the pen is ticked again here. Without that the check
    // would pass because nothing is ticked, not because the window is hidden.
    Tools().画笔选择框->setChecked(true);
    ReapplyToolCursor(true);
    EXPECT_EQ(EditTools.penOn, 0);
}

}  // namespace
