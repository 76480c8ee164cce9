// The output size: presets, the width and height boxes, growing MainWindow, the frame colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "camera/batch_settings_file.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/colour_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/main_window.h"
#include "workspace/output_size.h"
#include "workspace/records.h"

#include "common/view_fixture.h"

namespace {

class OutputSizeTest : public testsupport::MainWindowTest {
protected:
    // A user's choice in the preset list.
    static void ChoosePreset(int index) {
        QComboBox* combo = Main().尺寸组合框;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static void ShowPicture() {
        testsupport::ShowInView(testsupport::PlainPicture(800, 600, QColor(128, 128, 128)));
    }

    static QSize ViewSize() { return {gui::Width(Main().可视画板), gui::Height(Main().可视画板)}; }

    static void ExpectFrame(int left, int top, int width, int height) {
        EXPECT_EQ(CaptureFrame.left, left);
        EXPECT_EQ(CaptureFrame.top, top);
        EXPECT_EQ(CaptureFrame.width, width);
        EXPECT_EQ(CaptureFrame.height, height);
        QWidget* panel = Main().截图画板;
        EXPECT_EQ(gui::Left(panel), left);
        EXPECT_EQ(gui::Top(panel), top);
        EXPECT_EQ(gui::Width(panel), std::max(width, 0));
        EXPECT_EQ(gui::Height(panel), std::max(height, 0));
    }
};

// On the start layout's 411 by 279 view the presets that fit are centred on it.
TEST_F(OutputSizeTest, PresetsThatFitAreCentredOnTheView) {
    struct Case {
        int index;
        const char* width;
        const char* height;
        int left, top;
    };
    const Case cases[] = {
        {3, "100", "144", 155, 67},
        {4, "136", "208", 137, 35},
        {5, "100", "100", 155, 89},
        {0, "160", "210", 125, 34},
    };
    MainWindowUi& ui = Main();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ChoosePreset(c.index);
        EXPECT_EQ(ui.像宽编辑框->text(), QString::fromUtf8(c.width));
        EXPECT_EQ(ui.像高编辑框->text(), QString::fromUtf8(c.height));
        EXPECT_EQ(ui.尺寸组合框->currentIndex(), c.index);  // code writes keep the choice
        ExpectFrame(c.left, c.top, std::stoi(c.width), std::stoi(c.height));
        EXPECT_EQ(ViewSize(), QSize(411, 279));
    }
    // "自定义" only moves the focus.
    ChoosePreset(1);
    ExpectFrame(125, 34, 160, 210);
}

TEST_F(OutputSizeTest, IdCardPresetGrowsTheStartWindow) {
    ChoosePreset(2);
    EXPECT_EQ(ViewSize(), QSize(418, 501));
    ExpectFrame(30, 30, 358, 441);
}

TEST_F(OutputSizeTest, PresetsOnLargerViews) {
    MainWindowUi& ui = Main();
    const auto resizeView = [&](int width, int height) {
        // The view is 175 pixels narrower and 81 lower than the client area.
        ui.window->SetClientSize(width + 175, height + 81);
        ASSERT_EQ(ViewSize(), QSize(width, height));
    };
    resizeView(600, 400);
    ChoosePreset(0);
    ExpectFrame(220, 95, 160, 210);

    // 419 by 502 holds the 358 by 441 frame with room to spare: no growth.
    resizeView(419, 502);
    ChoosePreset(2);
    EXPECT_EQ(ViewSize(), QSize(419, 502));
    ExpectFrame(209 - 179, 251 - 220, 358, 441);
}

// The window grows only when the frame plus 60 pixels does not fit; an exact fit writes the
// size the window already has, and the frame is brought to its new size all the same.
TEST_F(OutputSizeTest, WidthAndHeightGrowTheWindowOnlyWhenTheFrameDoesNotFit) {
    ShowPicture();
    MainWindowUi& ui = Main();
    CaptureFrame.left = 5;
    CaptureFrame.top = 5;
    struct Case {
        gui::EditBox* box;
        const char* text;
        QSize view;
    };
    const Case cases[] = {
        {ui.像宽编辑框, "350", {411, 279}},
        {ui.像宽编辑框, "351", {411, 279}},  // 351 + 60 = 411: exact fit
        {ui.像高编辑框, "219", {411, 279}},  // 219 + 60 = 279: exact fit
        {ui.像宽编辑框, "352", {412, 279}},
        {ui.像高编辑框, "300", {412, 360}},
        {ui.像宽编辑框, "100", {412, 360}},  // never shrinks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const bool grows = ViewSize() != c.view;
        const int left = CaptureFrame.left, top = CaptureFrame.top;
        c.box->SetTextFromCode(QString::fromUtf8(c.text));
        EXPECT_EQ(ViewSize(), c.view);
        if (!grows) {
            // The frame keeps its top-left corner.
            EXPECT_EQ(CaptureFrame.left, left);
            EXPECT_EQ(CaptureFrame.top, top);
        }
        const int width = Int32OfText(ui.像宽编辑框->text().toStdString());
        const int height = Int32OfText(ui.像高编辑框->text().toStdString());
        ExpectFrame(CaptureFrame.left, CaptureFrame.top, width, height);
        // The outline is drawn for the new size: the right line one column past the gap.
        const QImage& view = ui.可视画板->Bitmap();
        const int x2 = CaptureFrame.left + width + 1;
        const int y2 = CaptureFrame.top + height + 1;
        EXPECT_EQ(view.pixel(x2, CaptureFrame.top), qRgb(255, 255, 0));
        EXPECT_EQ(view.pixel(CaptureFrame.left, y2), qRgb(255, 255, 0));
        EXPECT_NE(view.pixel(x2 - 1, CaptureFrame.top), qRgb(255, 255, 0));
    }
}

TEST_F(OutputSizeTest, TypingOrSpinningMakesThePresetCustom) {
    MainWindowUi& ui = Main();
    ChoosePreset(4);
    ASSERT_EQ(ui.尺寸组合框->currentIndex(), 4);

    ui.像宽编辑框->setFocus();
    ui.像宽编辑框->end(false);
    QTest::keyClicks(ui.像宽编辑框, "0");
    EXPECT_EQ(ui.尺寸组合框->currentIndex(), 1);
    EXPECT_EQ(ui.像宽编辑框->text(), QStringLiteral("1360"));
    EXPECT_EQ(CaptureFrame.width, 1360);

    ChoosePreset(4);
    EXPECT_EQ(ui.像宽编辑框->text(), QStringLiteral("136"));
    EXPECT_EQ(ui.像高编辑框->text(), QStringLiteral("208"));
    QTest::keyClicks(ui.像高编辑框, "x");  // refused by the box, but typed all the same
    EXPECT_EQ(ui.尺寸组合框->currentIndex(), 1);
    EXPECT_EQ(ui.像高编辑框->text(), QStringLiteral("208"));

    struct Spin {
        gui::EditBox* box;
        const char* from;
        int step;
        const char* to;
    };
    const Spin spins[] = {
        {ui.像高编辑框, "210", -1, "209"},
        {ui.像高编辑框, "", 1, "1"},
        {ui.像宽编辑框, "160", 1, "161"},
        {ui.像宽编辑框, "0", -1, "-1"},
    };
    for (const Spin& s : spins) {
        SCOPED_TRACE(s.from);
        ChoosePreset(0);
        s.box->SetTextFromCode(QString::fromUtf8(s.from));
        ASSERT_EQ(ui.尺寸组合框->currentIndex(), 0);
        QTest::keyClick(s.box, s.step > 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(ui.尺寸组合框->currentIndex(), 1);
        EXPECT_EQ(s.box->text(), QString::fromUtf8(s.to));
    }
    // A negative width frames nothing: the panel gets size 0.
    EXPECT_EQ(CaptureFrame.width, -1);
    EXPECT_EQ(gui::Width(ui.截图画板), 0);
}

// Typing a size that grows the window keeps the focus in the box and every digit in it; a
// resize of the user's still gives the view the focus.
TEST_F(OutputSizeTest, GrowingForTheFrameKeepsTheFocusInTheBox) {
    MainWindowUi& ui = Main();
    ui.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.window));
    ShowPicture();
    const struct {
        gui::EditBox* box;
        const char* typed;  // the window grows before the last digit
    } cases[] = {{ui.像宽编辑框, "9999"}, {ui.像高编辑框, "2999"}};
    gui::DialogScript script;  // a refused size would ask; none may
    for (const auto& c : cases) {
        c.box->setFocus();
        c.box->selectAll();
        QTest::keyClick(c.box, Qt::Key_Backspace);
        const QSize before = ui.window->ClientSize();
        // One key at a time, each to whatever has the focus, as from the keyboard.
        for (const char digit : std::string(c.typed))
            QTest::keyClick(QApplication::focusWidget(), digit);
        EXPECT_NE(ui.window->ClientSize(), before);  // the window grew on the way
        EXPECT_EQ(QApplication::focusWidget(), c.box);
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.typed));
    }
    EXPECT_EQ(CaptureFrame.width, 9999);
    EXPECT_EQ(CaptureFrame.height, 2999);
    EXPECT_TRUE(script.Shown().empty());

    ui.像宽编辑框->setFocus();
    const QSize now = ui.window->ClientSize();
    ui.window->SetClientSize(now.width() + 20, now.height());
    EXPECT_EQ(QApplication::focusWidget(), ui.可视画板);
}

// Sizes beyond 32 bits saturate, and a frame too large to be held keeps the old size.
TEST_F(OutputSizeTest, OversizedFramesAreRefused) {
    MainWindowUi& ui = Main();
    ui.像宽编辑框->SetTextFromCode(QStringLiteral("7000"));
    ASSERT_EQ(CaptureFrame.width, 7000);
    const QSize view = ViewSize();
    struct Case {
        gui::EditBox* box;
        const char* text;
    };
    const Case cases[] = {
        {ui.像宽编辑框, "99999999999"},
        {ui.像宽编辑框, "32628"},
        {ui.像高编辑框, "12000"},  // 7060 x 12060 view pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gui::DialogScript script;
        c.box->SetTextFromCode(QString::fromUtf8(c.text));
        ASSERT_FALSE(script.Shown().empty());
        EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(CaptureFrame.width, 7000);
        EXPECT_EQ(CaptureFrame.height, 210);
        EXPECT_EQ(ui.像宽编辑框->text(), QStringLiteral("7000"));
        EXPECT_EQ(ui.像高编辑框->text(), QStringLiteral("210"));
        EXPECT_EQ(ViewSize(), view);
    }
    gui::DialogScript quiet;
    ui.像高编辑框->SetTextFromCode(QStringLiteral("900"));
    EXPECT_TRUE(quiet.Shown().empty());
    EXPECT_EQ(CaptureFrame.height, 900);
}

// Typed into the real boxes: only with keep-settings set, the camera window open and batch
// mode on is each size (and the JPG target of a ".JPG" batch) written to its key, as typed;
// in every other case the settings file is not touched.
TEST_F(OutputSizeTest, TypedSizesWriteTheBatchKeysOnlyWhileLive) {
    struct Case {
        int keepSettings, windowOpen, batchModeOn;
        bool written;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {0, 0, 1, false}, {0, 1, 0, false}, {0, 1, 1, false},
        {1, 0, 0, false}, {1, 0, 1, false}, {1, 1, 0, false}, {1, 1, 1, true},
    };
    MainWindowUi& ui = Main();
    const auto type = [](gui::EditBox* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(text));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keepSettings << " open " << c.windowOpen
                                        << " batch " << c.batchModeOn);
        testsupport::ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        const testsupport::SettingsFolderGuard settings(dir.path());
        BatchSettings.keepSettings = c.keepSettings;
        BatchSettings.format = ".JPG";
        CameraPreview.windowOpen = c.windowOpen;
        BatchSession.batchModeOn = c.batchModeOn;

        type(ui.像宽编辑框, "201");
        type(ui.像高编辑框, "0250");
        type(ui.数值编辑框, "30.5");
        EXPECT_EQ(CaptureFrame.width, 201);
        EXPECT_EQ(CaptureFrame.height, 250);
        ASSERT_EQ(FileExists(BatchSettingsFilePath()), c.written);
        if (c.written) {
            const BatchFrameKeys keys = ReadBatchFrameKeys();
            EXPECT_EQ(keys.width, "201");
            EXPECT_EQ(keys.height, "0250");  // the box's text, unconverted
            EXPECT_EQ(keys.jpgKb, "30.5");
        }
    }
}

TEST_F(OutputSizeTest, FrameColourRedrawsTheOutlineOnlyWithAPicture) {
    MainWindowUi& ui = Main();
    gui::ColourPicker* picker = ui.采集框颜色选择器;
    const auto& colours = gui::ColourPicker::StandardColours();
    ASSERT_GE(colours.size(), 2u);
    const QRgb first = colours[0].rgb(), second = colours[1].rgb();
    ASSERT_NE(first, second);

    const QImage before = ui.可视画板->Bitmap();
    picker->Pick(0);
    EXPECT_EQ(ui.可视画板->Bitmap(), before);

    ShowPicture();
    const int x = CaptureFrame.left - 1, y = CaptureFrame.top - 1;
    EXPECT_EQ(ui.可视画板->Bitmap().pixel(x, y), first);
    picker->Pick(1);
    EXPECT_EQ(ui.可视画板->Bitmap().pixel(x, y), second);
}

}  // namespace
