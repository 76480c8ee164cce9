// The toolbar through its real buttons: what each one does with and without a picture, the
// zoom steps, the quarter turns, the homepage and the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QRegion>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "camera/camera_window.h"
#include "camera/records.h"
#include "common/test_support.h"
#include "common/view_fixture.h"
#include "platform/capture/capture.h"
#include "platform/files/files.h"
#include "platform/gui/desktop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/geometry.h"
#include "platform/gui/tool_bar.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "workspace/help_file.h"
#include "workspace/main_window.h"
#include "workspace/records.h"
#include "workspace/toolbar.h"

namespace {

// Each pixel tells where it came from.
QImage Coded(int w, int h) {
    // QRgb is a 32-bit value and Format_RGB32 stores 32 bits per pixel, so a scan line can be
    // filled directly as an array of QRgb.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Red and blue hold the low bytes of x and y; green holds the high parts, x in its upper
        // four bits and y in its lower four. Pixel (300, 299) becomes red 44, green 17, blue 43.
        // Every pixel is therefore different as long as both sides stay within 4096.
        for (int x = 0; x < w; ++x) row[x] = qRgb(x & 0xFF, (x >> 8) * 16 + (y >> 8), y & 0xFF);
    }
    return img;
}

// Loads the real main window for each test and sends the files it writes to a scratch folder. The
// tests press buttons through Click and then look at the global records, the scripted dialogs and
// the addresses collected in desktop.
class ToolbarTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs against
        // a window that failed to load.
        ASSERT_TRUE(testsupport::LoadActiveMainWindow());
        ASSERT_TRUE(scratch.ok());
        // The turn buttons write 临时E.bmp and 临时F.bmp into this folder, the same one Exists() looks
        // in.
        AppState.tempDir = scratch.path();
        SetHelpFolderForTesting(scratch.path());
    }
    void TearDown() override {
        // The help folder is set through a free function and outlives the fixture; without this
        // reset the next test would inherit this test's path.
        SetHelpFolderForTesting("");
        ProgramTest::TearDown();
    }

    // Clicks the button of this item number on the bar (separators counted).
    void Click(int item) {
        QAction* action = ui.工具条1->actions().at(item);
        // A failed assertion here leaves only Click, not the calling test, which goes on without
        // the click having happened. Separators are rejected because their numbers belong to no
        // button.
        ASSERT_FALSE(action->isSeparator());
        QWidget* button = ui.工具条1->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The name is appended with no separator, so the scratch path has to end in one itself.
    bool Exists(const char* name) const { return std::filesystem::exists(scratch.path() + name); }

    // Bound when the fixture is constructed, before SetUp loads the window, so the widgets behind
    // it may be used only after that.
    MainWindowUi& ui = Main();
    testsupport::ScratchDir scratch{"toolbar"};
    gui::DesktopScript desktop;
};

// Item numbers count the separators: ten buttons and three separators make the 13 actions. Zoom in
// and zoom out share one image, so only their captions tell them apart.
TEST_F(ToolbarTest, ButtonsCarryTheirCaptionsImagesAndHotImages) {
    const struct {
        int item;
        const char* caption;
        const char* image;
    } buttons[] = {
        {1, "打开", "image0"},  {2, "保存", "image4"},  {4, "放大", "image1"},
        {5, "缩小", "image1"},  {6, "顺转", "image6"},  {7, "逆转", "image5"},
        {8, "编辑", "image2"},  {10, "拍摄", "image7"}, {11, "帮助", "image3"},
        {12, "主页", "image8"},
    };
    const QList<QAction*> actions = ui.工具条1->actions();
    ASSERT_EQ(actions.size(), 13);
    for (int separator : {0, 3, 9}) EXPECT_TRUE(actions[separator]->isSeparator());
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.caption);
        QAction* a = actions[b.item];
        EXPECT_EQ(a->text(), QString::fromUtf8(b.caption));
        EXPECT_TRUE(a->isEnabled());
        // Normal is the resting picture; Active is the one an auto-raised tool button shows under
        // the mouse.
        const QImage normal = a->icon().pixmap(24, 24, QIcon::Normal).toImage();
        const QImage hot = a->icon().pixmap(24, 24, QIcon::Active).toImage();
        const QImage expected(QStringLiteral(":/forms/toolbar/%1.png").arg(b.image));
        // A resource that is not found loads as a null image of size 0 x 0, so this stops the test
        // before the comparisons below lose their meaning.
        ASSERT_EQ(expected.size(), QSize(24, 24));
        EXPECT_TRUE(expected.hasAlphaChannel());
        // Both sides are brought to premultiplied alpha, since a picture that has passed through a
        // pixmap may come back with its half-transparent colours rounded.
        EXPECT_EQ(normal.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // QIcon falls back to the normal picture when it holds none for the active mode, so a
        // difference here proves that a separate hot image was set.
        EXPECT_NE(hot.convertToFormat(QImage::Format_ARGB32),
                  normal.convertToFormat(QImage::Format_ARGB32));
        auto* button = qobject_cast<QToolButton*>(ui.工具条1->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_TRUE(button->autoRaise());  // flat
    }
}

// The narrow width comes first, so the second round also proves that the bar folds back to one row
// when the window grows.
TEST_F(ToolbarTest, InANarrowWindowTheItemsWrapAndWhatLiesBelowMovesDown) {
    gui::ToolBar* bar = ui.工具条1;
    for (int width : {330, 586}) {
        SCOPED_TRACE(width);
        ui.window->SetClientSize(width, 360);
        ASSERT_EQ(bar->width(), width);
        // Every button whole on the bar, none over another.
        QRegion taken;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            QWidget* button = bar->widgetForAction(a);
            SCOPED_TRACE(a->text().toStdString());
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(bar->rect().contains(button->geometry()));
            // Each button is tested against the union of all buttons before it and then added to
            // that union, which covers every pair in a single pass.
            EXPECT_FALSE(taken.intersects(button->geometry()));
            taken += button->geometry();
        }
        if (width == 586) {
            EXPECT_EQ(bar->height(), 49);
        } else {
            EXPECT_GT(bar->height(), 49 + 30);  // a second row
        }
        // The view, its scroll bar on the right and the headshot group start where the bar
        // ends (one pixel above, as in the layout) and still end where they did.
        for (QWidget* below :
             {static_cast<QWidget*>(ui.可视画板), static_cast<QWidget*>(ui.显图画板),
              static_cast<QWidget*>(ui.纵向滚动条), static_cast<QWidget*>(ui.头像采集分组框)}) {
            // With the one-row bar of 49 this is 48, the value the layout gives.
            EXPECT_EQ(gui::Top(below), bar->height() - 1) << below->objectName().toStdString();
        }
        // Top and height have to change together. If the bar grew to 98, the view would start at
        // 97 and be 230 high, still ending at 327.
        EXPECT_EQ(gui::Top(ui.可视画板) + gui::Height(ui.可视画板), 48 + 279);
        EXPECT_EQ(gui::Top(ui.头像采集分组框) + gui::Height(ui.头像采集分组框), 48 + 292);
        // The horizontal scroll bar lies below the view's fixed lower edge, so it does not move
        // when the toolbar wraps.
        EXPECT_EQ(gui::Top(ui.横向滚动条), 328);
    }
    // The last buttons, which a narrow window would hide, work.
    ui.window->SetClientSize(330, 360);
    Click(12);
    ASSERT_EQ(desktop.Opened().size(), 1u);
    EXPECT_EQ(desktop.Opened()[0], QUrl(QString::fromLatin1(kHomepageAddress)));
}

TEST_F(ToolbarTest, WithoutAPictureZoomAndTurnDoNothing) {
    PictureView.zoom = 0.7;
    // The focus is parked on another control, so that a click which gave it to the view would be
    // noticed.
    ui.像宽编辑框->setFocus();
    gui::DialogScript script;
    for (int item : {4, 5, 6, 7}) {
        SCOPED_TRACE(item);
        Click(item);
        EXPECT_DOUBLE_EQ(PictureView.zoom, 0.7);
        EXPECT_TRUE(script.Shown().empty());
        // A turn writes this file, so its absence shows that the click stopped before the turn
        // began.
        EXPECT_FALSE(Exists("临时E.bmp"));
        EXPECT_NE(QApplication::focusWidget(), ui.可视画板);
    }
}

TEST_F(ToolbarTest, ZoomStepsAreNotInversesAndGiveTheViewTheFocus) {
    testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::gray), 0.5);
    // Set by hand so that the step can be seen to clear it.
    PictureView.leftButtonHeld = 1;
    ui.像宽编辑框->setFocus();
    Click(4);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5 * 1.02);
    // 300 pixels at a zoom of 0.51 are 153.
    EXPECT_EQ(PictureView.zoomedWidth, 153);
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
    EXPECT_EQ(QApplication::focusWidget(), ui.可视画板);
    Click(5);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5 * 1.02 * 0.98);
    // One step in multiplies by 1.02 and one step out by 0.98, so the pair leaves 0.9996 of the
    // old zoom: 0.5 goes to 0.51 and then to 0.4998.
    EXPECT_NEAR(PictureView.zoom / 0.5, 0.9996, 1e-12);
}

TEST_F(ToolbarTest, AZoomStepBeyondTheBackBufferIsRefused) {
    testsupport::ShowInView(testsupport::PlainPicture(400, 10, Qt::gray), 1.0);
    // The zoom at which the 400-pixel width becomes 32627, about 81.57. The picture is only 10
    // high, so its width is what reaches the limit.
    const double limit = static_cast<double>(32627) / 400;
    // Just inside the limit, at about 80.76 and 32304 pixels wide. One more step would give about
    // 82.38 and 32950 pixels.
    PictureView.zoom = limit / 1.01;
    // The zoom was written straight into the record, so the view is rebuilt to match before the
    // click.
    RebuildView();
    Click(4);
    // The step is dropped whole; the zoom is not moved up to the limit instead.
    EXPECT_DOUBLE_EQ(PictureView.zoom, limit / 1.01);
}

TEST_F(ToolbarTest, QuarterTurnsSwapTheSidesAndKeepZoomAndScroll) {
    const QImage start = Coded(400, 300);
    testsupport::ShowInView(start, 0.5);
    PictureView.hScrollFraction = 0.25;
    ui.像宽编辑框->setFocus();
    Click(6);
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(300, 400));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5);
    EXPECT_DOUBLE_EQ(PictureView.hScrollFraction, 0.25);
    // The sides swap while the zoom stays: 300 and 400 at 0.5 give 150 and 200.
    EXPECT_EQ(PictureView.zoomedWidth, 150);
    EXPECT_EQ(PictureView.zoomedHeight, 200);
    // Unlike a zoom step, a turn leaves the focus where it was.
    EXPECT_NE(QApplication::focusWidget(), ui.可视画板);
    // Clockwise: the bottom-left pixel comes to the top left.
    EXPECT_EQ(PictureView.pictureHandle.pixel(0, 0), start.pixel(0, 299));
    EXPECT_TRUE(Exists("临时E.bmp"));
    EXPECT_TRUE(Exists("临时F.bmp"));

    Click(7);  // and back
    // Compares every pixel, so the way through the scratch files has to be lossless.
    EXPECT_EQ(PictureView.pictureHandle, start);
    for (int i = 0; i < 4; ++i) Click(6);
    EXPECT_EQ(PictureView.pictureHandle, start);
    // The scratch files stay, and the last one holds the last turn.
    EXPECT_EQ(imaging::DecodeFile(scratch.path() + "临时F.bmp").width, 400);
}

TEST_F(ToolbarTest, AFailedTurnSaysSoAndKeepsThePicture) {
    const QImage start = Coded(40, 30);
    testsupport::ShowInView(start, 1.0);
    // The folder does not exist, so the turn cannot write its scratch file.
    AppState.tempDir = scratch.path() + "no such folder/";
    gui::DialogScript script;
    Click(6);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().text, "旋转失败！");
    EXPECT_EQ(script.Last().caption, "提示：");
    EXPECT_EQ(script.Last().icon, gui::Icon::None);
    EXPECT_EQ(PictureView.pictureHandle, start);
}

TEST_F(ToolbarTest, ATurnThatCannotWriteItsPictureNeverTurnsAStaleFile) {
    // Scratch files of an earlier turn are still there; there is no picture to write.
    const imaging::Image stale = imaging::MakeImage(9, 5, 0xFF00FF00u);
    // The old picture is 9 x 5, a size by which it can be recognised if it is picked up by
    // mistake.
    testsupport::WriteBytes(scratch.path() + "临时E.bmp", imaging::EncodeBmp24(stale));
    testsupport::WriteBytes(scratch.path() + "临时F.bmp", imaging::EncodeBmp24(stale));
    // The flag claims a picture while the handle is null. The click thus passes the check for a
    // picture and fails only when writing one.
    PictureView.hasPicture = 1;
    PictureView.pictureHandle = QImage();
    gui::DialogScript script;
    Click(7);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().text, "旋转失败！");
    EXPECT_TRUE(PictureView.pictureHandle.isNull());
    // The old file must have been replaced or removed before the failure, or it would still decode
    // to a width of 9.
    EXPECT_NE(imaging::DecodeFile(scratch.path() + "临时E.bmp").width, 9);
}

TEST_F(ToolbarTest, OtherButtonsReachTheirOperations) {
    // Open and save ask for their files; help writes the manual and opens it; the homepage
    // goes to the browser.
    {
        // Each script lives in its own block, so its list of shown dialogs starts empty. The
        // answer is queued before the click because the dialog opens during it.
        gui::DialogScript script;
        script.Cancel();
        Click(1);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().kind, gui::DialogKind::Open);
    }
    {
        testsupport::ShowInView(testsupport::PlainPicture(30, 20, Qt::red), 1.0);
        gui::DialogScript script;
        script.Cancel();
        Click(2);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().kind, gui::DialogKind::Save);
    }
    Click(11);
    ASSERT_EQ(desktop.Opened().size(), 1u);
    EXPECT_EQ(desktop.Opened()[0], QUrl::fromLocalFile(QString::fromStdString(HelpFilePath())));
    EXPECT_TRUE(Exists("Pelmaro使用帮助.html"));
    Click(12);
    // The desktop script lasts for the whole test, so the list grows: the manual stays at 0 and
    // the homepage comes at 1.
    ASSERT_EQ(desktop.Opened().size(), 2u);
    EXPECT_EQ(desktop.Opened()[1], QUrl(QString::fromLatin1(kHomepageAddress)));
    EXPECT_EQ(desktop.Opened()[1].scheme(), "https");
}

TEST_F(ToolbarTest, NumbersThatAreNoButtonDoNothing) {
    testsupport::ShowInView(testsupport::PlainPicture(30, 20, Qt::red), 0.5);
    gui::DialogScript script;
    // Called directly, since Click accepts only real buttons. 0, 3 and 9 are separators, 13 is one
    // past the last item.
    for (int item : {0, 3, 9, -1, 13, 100}) OnToolbarClick(item);
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_TRUE(desktop.Opened().empty());
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5);
}

TEST_F(ToolbarTest, AboutBoxFromTheMenu) {
    gui::DialogScript script;
    ui.menuAbout->trigger();
    ASSERT_EQ(script.Shown().size(), 1u);
    const gui::ShownDialog& box = script.Last();
    EXPECT_EQ(box.caption, "关于本软件：");
    EXPECT_EQ(box.buttons, gui::Buttons::Ok);
    EXPECT_EQ(box.icon, gui::Icon::None);
    const QStringList lines = box.text.split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "当前版本：V2.6");
    EXPECT_TRUE(lines[3].contains(QString::fromLatin1(kHomepageAddress)));
}

TEST_F(ToolbarTest, ATurnLeavesPendingTextWhereItIs) {
    testsupport::ShowInView(Coded(80, 50), 1.0);
    EditTools.textOn = 1;
    gui::EditBox* box = ui.文字输入编辑框;
    box->setGeometry(30, 40, 40, 18);
    box->SetTextFromCode(QStringLiteral("李四"));
    box->setVisible(true);
    // The picture turns from 80 x 50 to 50 x 80 beneath the box, but the text is neither written
    // nor moved.
    Click(6);
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(50, 80));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("李四"));
    EXPECT_EQ(box->pos(), QPoint(30, 40));
}

TEST_F(ToolbarTest, AToolbarZoomWritesPendingTextFirst) {
    testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::white), 0.5);
    EditTools.textOn = 1;
    gui::EditBox* box = ui.文字输入编辑框;
    // At 0.5 the picture measures 150 x 100 in a view of 411 x 279, which centres it at (130, 89).
    box->setGeometry(160, 110, 40, 18);  // over the picture, shown at (130, 89)
    box->setVisible(true);
    box->SetTextFromCode(QStringLiteral("王五"));
    Click(4);
    EXPECT_TRUE(box->text().isEmpty());
    // The text went into the picture, which is then shown at its own size and one step in.
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.02);
    // The picture began plain white, so a single pixel of another colour proves that the text was
    // written.
    bool marked = false;
    const QImage& picture = PictureView.pictureHandle;
    for (int y = 0; y < picture.height() && !marked; ++y)
        for (int x = 0; x < picture.width() && !marked; ++x)
            marked = picture.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(marked);
}

TEST_F(ToolbarTest, TheCameraButtonOpensOneCameraWindowAndBringsItForward) {
    CameraPreview = CameraPreviewRecord{};
    SetSettingsFolderForTesting(scratch.path());
    capture::FakeBackend camera;
    // The fake camera has to be in place before the click, because opening the window connects to
    // a camera.
    camera.Install();
    Click(10);
    ASSERT_EQ(CameraPreview.windowOpen, 1);
    CameraWindow* first = Camera().window;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // Minimised so that the second click has something to undo; it has to restore this window and
    // not create another.
    first->showMinimized();
    Click(10);
    EXPECT_EQ(Camera().window, first);
    EXPECT_FALSE(first->isMinimized());
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += dynamic_cast<CameraWindow*>(w) != nullptr && w->isVisible();
    EXPECT_EQ(windows, 1);
    // The second click did not connect again either.
    EXPECT_EQ(camera.connectCount, 1);
    first->CloseFromCode();
    // Lets the events left by closing run while the fake camera, a local of this test, still
    // exists.
    QTest::qWait(0);
    SetSettingsFolderForTesting("");
}

}  // namespace
