// MainWindow at start-up and its layout after resizes.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "codec/gdiplus_session.h"
#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

#include "common/edit_fixture.h"
#include "common/program_records.h"

namespace {

using MainWindowStartup = testsupport::ProgramTest;
using MainWindowLayout = testsupport::ProgramTest;
using MainWindowShutdown = testsupport::ProgramTest;

// Checks MainWindow as it stands after loading, after changes of its client size and after
// closing. The start-up tests compare places, texts, menus and fonts with fixed expectations. The
// layout tests resize through SetClientSize and expect the view to take up the change and the
// frame to be centred in it again. The shutdown test closes the window from inside the event loop
// and expects the loop to end. The last fixture finds bare window area and uses
// PictureView.leftButtonHeld to see whether a stroke or a frame drag is still going on.
struct FrameRect {
    int left, top, width, height;
};

// Compares the panel with the current CaptureFrame and not with fixed numbers, so it serves any
// frame. A wrong frame with a panel to match would pass, so the callers check the frame's own
// values as well.
void ExpectCapturePanelOnFrame() {
    MainWindowUi& ui = Main();
    EXPECT_EQ(gui::Left(ui.截图画板), CaptureFrame.left);
    EXPECT_EQ(gui::Top(ui.截图画板), CaptureFrame.top);
    EXPECT_EQ(gui::Width(ui.截图画板), CaptureFrame.width);
    EXPECT_EQ(gui::Height(ui.截图画板), CaptureFrame.height);
}

TEST_F(MainWindowStartup, ReadyWorkspaceAtLayoutSize) {
    LoadMainWindow();
    MainWindowUi& ui = Main();

    EXPECT_EQ(ui.window->ClientWidth(), 586);
    EXPECT_EQ(ui.window->ClientHeight(), 360);
    EXPECT_EQ(ui.window->windowTitle(), QStringLiteral("Pelmaro V2.6"));
    EXPECT_EQ(ui.状态条1->PartText(0), QStringLiteral("您可以打开一图片文件或通过拍照来采集头像"));
    EXPECT_FALSE(ui.横向滚动条->isEnabled());
    EXPECT_FALSE(ui.纵向滚动条->isEnabled());
    EXPECT_EQ(ui.尺寸组合框->currentIndex(), 0);
    EXPECT_EQ(ui.尺寸组合框->currentText(), QStringLiteral("默认"));
    QStringList presets;
    for (int i = 0; i < ui.尺寸组合框->count(); ++i) presets << ui.尺寸组合框->itemText(i);
    EXPECT_EQ(presets, QStringList({"默认", "自定义", "身份证", "1寸照", "2寸照", "论坛头像"}));
    EXPECT_EQ(ui.像宽编辑框->text(), QStringLiteral("160"));
    EXPECT_EQ(ui.像高编辑框->text(), QStringLiteral("210"));

    // The layout's own view of 411 by 279 centres the 160 by 210 frame at 125, 34.
    EXPECT_EQ(gui::Width(ui.可视画板), 411);
    EXPECT_EQ(gui::Height(ui.可视画板), 279);
    // Halves are rounded down: 411 / 2 gives 205 and 279 / 2 gives 139. Taking off half the frame
    // leaves 205 - 80 = 125 and 139 - 105 = 34.
    EXPECT_EQ(PictureView.centreX, 205);
    EXPECT_EQ(PictureView.centreY, 139);
    EXPECT_EQ(CaptureFrame.left, 125);
    EXPECT_EQ(CaptureFrame.top, 34);
    EXPECT_EQ(CaptureFrame.width, 160);
    EXPECT_EQ(CaptureFrame.height, 210);
    ExpectCapturePanelOnFrame();
    // 500 KB at 1024 bytes each.
    EXPECT_EQ(CaptureFrame.jpgTargetBytes, 512000.0);

    EXPECT_EQ(EditTools.charWidth, 6);
    EXPECT_EQ(EditTools.lineHeight, 12);
    ASSERT_FALSE(AppState.tempDir.empty());
    // File names are appended straight to this path, so the closing slash has to be part of it.
    EXPECT_EQ(AppState.tempDir.back(), '/');
    EXPECT_EQ(AppState.dragFullWindowsWasOn, 0);
    EXPECT_TRUE(ui.可视画板->acceptDrops());
    EXPECT_EQ(PictureView.hasPicture, 0);
    EXPECT_FALSE(ui.window->windowIcon().isNull());
}

TEST_F(MainWindowStartup, ControlsKeepTheLayoutPlaces) {
    LoadMainWindow();
    MainWindowUi& ui = Main();
    struct Case {
        const char* name;
        QWidget* control;
        FrameRect rect;
    };
    const Case cases[] = {
        {"view", ui.可视画板, {4, 48, 411, 279}},
        {"display", ui.显图画板, {4, 48, 411, 279}},
        {"hscroll", ui.横向滚动条, {4, 328, 411, 12}},
        {"vscroll", ui.纵向滚动条, {416, 48, 12, 279}},
        {"group", ui.头像采集分组框, {432, 48, 152, 292}},
        {"save", ui.输出按钮, {53, 203, 44, 44}},
        {"text box", ui.文字输入编辑框, {307, 78, 12, 18}},
        {"status bar", ui.状态条1, {0, 340, 586, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::Left(c.control), c.rect.left);
        EXPECT_EQ(gui::Top(c.control), c.rect.top);
        EXPECT_EQ(gui::Width(c.control), c.rect.width);
        // The text box is as tall as the layout makes it, or as its font's line needs.
        const int height = c.control == ui.文字输入编辑框
                               ? std::max(c.rect.height, c.control->fontMetrics().height() + 6)
                               : c.rect.height;
        EXPECT_EQ(gui::Height(c.control), height);
    }
    EXPECT_FALSE(ui.显图画板->isVisible());
    EXPECT_FALSE(ui.后台画板->isVisible());
    EXPECT_FALSE(ui.截图画板->isVisible());
    EXPECT_FALSE(ui.文字输入编辑框->isVisible());
    EXPECT_FALSE(ui.焦点框->isVisible());
    EXPECT_TRUE(ui.可视画板->isVisible());
}

// Two menus of plain items: no shortcut, all enabled, none ticked; "关于…" ends in the
// one-character ellipsis.
TEST_F(MainWindowStartup, MenuBarHoldsTheItems) {
    LoadMainWindow();
    MainWindowUi& ui = Main();
    const QList<QAction*> menus = ui.menubar->actions();
    // Stops the test here on a mismatch, since the loop below indexes both lists up to this count.
    ASSERT_EQ(menus.size(), 2);
    struct Menu {
        QString title;
        QStringList items;  // "" for a separator
    };
    const Menu expected[] = {
        {QStringLiteral("文件"),
         {QStringLiteral("打开"), QStringLiteral("编辑"), QStringLiteral("拍摄"), QString(),
          QStringLiteral("头像另存为")}},
        {QStringLiteral("帮助"), {QStringLiteral("关于\u2026"), QStringLiteral("使用帮助")}},
    };
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(menus[m]->text(), expected[m].title);
        ASSERT_NE(menus[m]->menu(), nullptr);
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), expected[m].items.size());
        for (int i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            // A separator is expected as an empty string, so the one list gives both the kind and
            // the text of an item.
            EXPECT_EQ(items[i]->isSeparator(), expected[m].items[i].isEmpty());
            EXPECT_EQ(items[i]->text(), expected[m].items[i]);
            EXPECT_TRUE(items[i]->shortcut().isEmpty());
            EXPECT_TRUE(items[i]->isEnabled());
            EXPECT_FALSE(items[i]->isChecked());
        }
    }
}

// Only the controls the layout gives a font have it: the headshot group's bold caption font
// does not pass on to the controls inside the group.
TEST_F(MainWindowStartup, ControlsHaveTheirLayoutFonts) {
    LoadMainWindow();
    MainWindowUi& ui = Main();
    // Asked for at run time, so the rows with size 0 hold whatever the default font is.
    const QFont standard = gui::DefaultGuiFont();
    struct Case {
        const char* name;
        QWidget* control;
        int pixelSize;  // 0: the default GUI font
        bool bold;
    };
    const Case cases[] = {
        {"group", ui.头像采集分组框, 12, true},
        {"display", ui.显图画板, 12, false},
        {"text box", ui.文字输入编辑框, 12, false},
        {"up", ui.上移按钮, 14, false},
        {"down", ui.下移按钮, 14, false},
        {"left", ui.左移按钮, 14, true},
        {"right", ui.右移按钮, 14, true},
        {"view", ui.可视画板, 0, false},
        {"preset label", ui.尺寸类型标签, 0, false},
        {"preset combo", ui.尺寸组合框, 0, false},
        {"width label", ui.宽度标签, 0, false},
        {"width box", ui.像宽编辑框, 0, false},
        {"jpg kb box", ui.数值编辑框, 0, false},
        {"less-equal box", ui.小于编辑框, 0, false},
        {"colour label", ui.标签5, 0, false},
        {"save", ui.输出按钮, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont f = c.control->font();
        // If the default font is sized in points, pixelSize gives -1 on both sides and the
        // comparison still holds. For size 0 the row's bold value is ignored as well.
        EXPECT_EQ(f.pixelSize(), c.pixelSize ? c.pixelSize : standard.pixelSize());
        EXPECT_EQ(f.bold(), c.pixelSize ? c.bold : standard.bold());
    }
}

TEST_F(MainWindowLayout, ResizeStretchesViewAndRecentresFrame) {
    LoadMainWindow();
    MainWindowUi& ui = Main();
    struct Case {
        int clientW, clientH;
        int viewW, viewH;  // as computed (the control clamps below 0)
        int hScrollTop, vScrollLeft, groupLeft, groupHeight;
        int frameLeft, frameTop;
    };
    const Case cases[] = {
        {800, 600, 625, 519, 568, 630, 646, 532, 232, 154},
        {587, 361, 412, 280, 329, 417, 433, 293, 126, 35},
        {1024, 700, 849, 619, 668, 854, 870, 632, 344, 204},
        // Too small for the view: negative sizes floor the centre and the control stays at 0.
        {100, 50, -75, -31, 18, -70, -54, -18, -118, -121},
        {586, 360, 411, 279, 328, 416, 432, 292, 125, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientW << "x" << c.clientH);
        CaptureFrame.left = 7;  // a place the user gave the frame is not kept
        CaptureFrame.top = 9;
        ui.window->SetClientSize(c.clientW, c.clientH);
        EXPECT_EQ(ui.window->ClientWidth(), c.clientW);
        // Too narrow for one row of toolbar buttons (the smallest window), the rows below the
        // first push what lies below the toolbar down and take from its height.
        const int below = gui::Height(ui.工具条1) - 49;
        if (c.clientW >= 586) EXPECT_EQ(below, 0);
        const int viewH = c.viewH - below;
        EXPECT_EQ(gui::Width(ui.可视画板), std::max(c.viewW, 0));
        EXPECT_EQ(gui::Height(ui.可视画板), std::max(viewH, 0));
        EXPECT_EQ(gui::Width(ui.显图画板), std::max(c.viewW, 0));
        EXPECT_EQ(gui::Height(ui.显图画板), std::max(viewH, 0));
        EXPECT_EQ(gui::Top(ui.横向滚动条), c.hScrollTop);
        EXPECT_EQ(gui::Width(ui.横向滚动条), std::max(c.viewW, 0));
        EXPECT_EQ(gui::Left(ui.纵向滚动条), c.vScrollLeft);
        EXPECT_EQ(gui::Height(ui.纵向滚动条), std::max(viewH, 0));
        EXPECT_EQ(gui::Left(ui.头像采集分组框), c.groupLeft);
        EXPECT_EQ(gui::Height(ui.头像采集分组框), std::max(c.groupHeight - below, 0));
        EXPECT_EQ(CaptureFrame.left, c.frameLeft);
        const auto floorHalf = [](int v) { return v / 2 - (v < 0 && v % 2 != 0 ? 1 : 0); };
        EXPECT_EQ(CaptureFrame.top, c.frameTop - floorHalf(c.viewH) + floorHalf(viewH));
        ExpectCapturePanelOnFrame();
        // The status bar keeps to the bottom edge.
        EXPECT_EQ(gui::Top(ui.状态条1) + gui::Height(ui.状态条1), c.clientH);
    }
}

// The frame is centred on its floored half size, negative and extreme sizes included.
TEST_F(MainWindowLayout, ResizeCentresFramesOfAnySize) {
    LoadMainWindow();
    MainWindowUi& ui = Main();
    struct Case {
        int32_t width, height;
        int64_t left, top;  // centre 205, 139 minus floor(size / 2)
    };
    // Half of -3 rounds down to -2, so left is 205 + 2 = 207; half of -1 rounds down to -1, so top
    // is 139 + 1 = 140. The LL constants keep the expected values for the extreme sizes in 64
    // bits.
    const Case cases[] = {
        {161, 211, 125, 34},
        {-3, -1, 207, 140},
        {INT32_MIN, INT32_MIN + 1, 205 + 1073741824LL, 139 + 1073741824LL},
        {INT32_MAX, 1, 205 - 1073741823LL, 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        CaptureFrame.width = c.width;
        CaptureFrame.height = c.height;
        // The window already has the layout size, and asking for the same size again would bring
        // no resize. Going through 600 by 400 makes the second call a real change that centres the
        // new frame.
        ui.window->SetClientSize(600, 400);
        ui.window->SetClientSize(586, 360);
        EXPECT_EQ(CaptureFrame.left, c.left);
        EXPECT_EQ(CaptureFrame.top, c.top);
    }
}

TEST_F(MainWindowLayout, ResizeWithPictureRedrawsTheView) {
    LoadMainWindow();
    MainWindowUi& ui = Main();
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    PictureView.pictureHandle = red;
    PictureView.hasPicture = 1;
    PictureView.zoom = 1.0;
    PictureView.hScrollFraction = PictureView.vScrollFraction = 0.5;
    // Builds the display from the fields set by hand above, so that the resize below starts from a
    // view that already shows the picture.
    RebuildView();

    ui.window->SetClientSize(786, 460);  // view 611 by 379: picture at 255, 139
    // (611 - 100) / 2 = 255.5 and (379 - 100) / 2 = 139.5, both rounded down.
    EXPECT_EQ(PictureView.displayX, 255);
    EXPECT_EQ(PictureView.displayY, 139);
    EXPECT_EQ(ui.可视画板->Pixel(255 + 50, 139 + 50), QColor(255, 0, 0));
    // The column just left of the picture, so the two pixels together pin its left edge and the
    // white around it.
    EXPECT_EQ(ui.可视画板->Pixel(254, 139 + 50), QColor(Qt::white));
}

// Closing MainWindow ends the program even while another window would keep it running.
TEST_F(MainWindowShutdown, ClosingEndsTheProgram) {
    // Turns off Qt's own rule for the last window, so the loop can end only if closing MainWindow
    // itself asks for it.
    qApp->setQuitOnLastWindowClosed(false);
    LoadMainWindow();
    // Must hold before the close, or the check for a stopped session below would prove nothing.
    ASSERT_TRUE(GdiPlusSessionRunning());
    PictureView.pictureHandle = QImage(10, 10, QImage::Format_RGB32);
    // Queued so that the close happens inside exec. A quit asked for before the loop runs has no
    // effect, and exec would then not return.
    QTimer::singleShot(0, [] { Main().window->close(); });
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_TRUE(PictureView.pictureHandle.isNull());
    EXPECT_FALSE(GdiPlusSessionRunning());
    // The setting belongs to the whole application, so it is put back for the tests that follow in
    // this process.
    qApp->setQuitOnLastWindowClosed(true);
}

// The bare window between the controls: moving onto it ends a pen stroke, releasing over it
// ends a frame drag (which a move does not end).
class MainWindowBackground : public testsupport::EditFixture {
protected:
    // A point of MainWindow's client area that no control covers.
    static QPoint Bare() {
        QWidget* bare = Main().centralwidget;
        // Looks from the right edge inwards, from the middle row down. If controls cover every
        // point tried, the result is -1, -1, which the test rejects before it moves the pointer.
        for (int y = bare->height() / 2; y < bare->height(); ++y)
            for (int x = bare->width() - 2; x >= 0; --x)
                if (QApplication::widgetAt(bare->mapToGlobal(QPoint(x, y))) == bare)
                    return Over(bare, x, y);
        return {-1, -1};
    }
};

TEST_F(MainWindowBackground, MoveEndsAStrokeAndReleaseEndsAFrameDrag) {
    const QPoint bare = Bare();
    ASSERT_GE(bare.x(), 0);

    OpenTools();
    PenOn("3");
    MoveTo(View(100, 100));
    Press(View(100, 100));
    // Confirms that a stroke is under way, so the 0 after the move can only mean that the move
    // ended it.
    ASSERT_EQ(PictureView.leftButtonHeld, 1);
    MoveTo(bare);
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
    Release(bare);

    // The same press must now take hold of the frame and not draw, which needs the pen off.
    QTest::mouseClick(Tools().画笔选择框, Qt::LeftButton);  // the pen off again
    ASSERT_EQ(EditTools.penOn, 0);
    const QPoint inFrame = View(CaptureFrame.left + 5, CaptureFrame.top + 5);
    // Comes in from one pixel aside, so that the next move is a real change of place wherever the
    // pointer was.
    MoveTo(inFrame + QPoint(1, 0));
    MoveTo(inFrame);
    Press(inFrame);
    ASSERT_EQ(PictureView.leftButtonHeld, 1);
    MoveTo(bare);
    // Unlike the stroke, the drag outlasts the move onto the bare window; only the release below
    // ends it.
    EXPECT_EQ(PictureView.leftButtonHeld, 1);
    Release(bare);
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
}

}  // namespace
