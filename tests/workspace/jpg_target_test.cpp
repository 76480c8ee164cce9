// The JPG target: the KB number typed or stepped in the compound box and the target in bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "camera/batch_settings_file.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

#include "common/view_fixture.h"

namespace {

// Feeds numbers to the KB box by typing, from code and by spin steps, and checks the byte target
// that CaptureFrame then holds, which is the number times 1024. The batch test follows the same
// number into the settings file, where it arrives only while the camera window is open and the
// format is exactly ".JPG". The last test checks that clicks on the parts around the number pass
// the focus on to it.
class JpgTargetTest : public testsupport::MainWindowTest {
protected:
};

TEST_F(JpgTargetTest, TypedKilobytesGiveTheTargetInBytes) {
    gui::EditBox* box = Main().数值编辑框;
    struct Case {
        const char* typed;
        double bytes;
    };
    // 30.01 * 1024 = 30730.24, so the target keeps its fraction. An empty box counts as 0, and a
    // negative number is not clamped.
    const Case cases[] = {
        {"30", 30720}, {"0.5", 512}, {"30.01", 30730.24}, {"", 0}, {"-2", -2048}, {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));
        EXPECT_NEAR(CaptureFrame.jpgTargetBytes, c.bytes, 1e-9);
    }
    // 30.01 KB: a 30730-byte file fits, a 30731-byte one does not.
    box->SetTextFromCode(QStringLiteral("30.01"));
    // The differences are -0.24 and 0.76, on either side of the tolerance.
    EXPECT_LE(30730 - CaptureFrame.jpgTargetBytes, kNumberTolerance);
    EXPECT_GT(30731 - CaptureFrame.jpgTargetBytes, kNumberTolerance);
}

// The spin arrows step the number; below 1 it becomes "500" after a moment at the stepped value.
TEST_F(JpgTargetTest, SpinStepsAndReplacesNumbersBelowOne) {
    MainWindowUi& ui = Main();
    gui::EditBox* box = ui.数值编辑框;
    std::vector<std::string> seen;
    // Keeps each text in order, because the passing "0" before "500" would not show in the final
    // text.
    QObject::connect(box, &QLineEdit::textChanged,
                     [&](const QString& text) { seen.push_back(text.toStdString()); });
    struct Case {
        const char* from;
        int step;
        std::vector<std::string> texts;
        double bytes;
    };
    // 1 - 1 = 0 is below 1, so "500" follows and the target is 500 * 1024 = 512000. 0.5 + 1 = 1.5
    // is not below 1 and stays.
    const Case cases[] = {
        {"2", -1, {"1"}, 1024},
        {"1", -1, {"0", "500"}, 512000},
        {"1.5", -1, {"0.5", "500"}, 512000},
        {"0.5", 1, {"1.5"}, 1536},
        {"500", 1, {"501"}, 513024},
        {"200", 1, {"201"}, 205824},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        box->SetTextFromCode(QString::fromUtf8(c.from));
        // Drops anything recorded while the start text was set, so only the step's own texts are
        // compared.
        seen.clear();
        QTest::keyClick(ui.体积编辑框, c.step > 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(seen, c.texts);
        EXPECT_DOUBLE_EQ(CaptureFrame.jpgTargetBytes, c.bytes);
    }
}

TEST_F(JpgTargetTest, BatchJpgKeyIsWrittenOnlyForJpgBatches) {
    testsupport::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // Declared after dir and so destroyed before it, while the folder still exists.
    const testsupport::SettingsFolderGuard settings(dir.path());
    MainWindowUi& ui = Main();
    CameraPreview.windowOpen = 1;
    BatchSession.batchModeOn = 1;
    BatchSettings.keepSettings = 1;

    BatchSettings.format = ".BMP";
    ui.数值编辑框->SetTextFromCode(QStringLiteral("1"));
    QTest::keyClick(ui.体积编辑框, Qt::Key_Down);
    // The step did change the number, yet no file was even created.
    EXPECT_FALSE(FileExists(BatchSettingsFilePath()));

    BatchSettings.format = ".jpg";  // the comparison is case-sensitive
    ui.数值编辑框->SetTextFromCode(QStringLiteral("30"));
    EXPECT_FALSE(FileExists(BatchSettingsFilePath()));

    BatchSettings.format = ".JPG";
    ui.数值编辑框->SetTextFromCode(QStringLiteral("1"));
    QTest::keyClick(ui.体积编辑框, Qt::Key_Down);
    EXPECT_EQ(ReadBatchFrameKeys().jpgKb, "500");
    ui.数值编辑框->SetTextFromCode(QStringLiteral("30.0"));
    // The text is stored as it stands in the box, "30.0" and not "30".
    EXPECT_EQ(ReadBatchFrameKeys().jpgKb, "30.0");

    CameraPreview.windowOpen = 0;  // closed: nothing happens, even with batch mode on
    ui.数值编辑框->SetTextFromCode(QStringLiteral("40"));
    EXPECT_EQ(ReadBatchFrameKeys().jpgKb, "30.0");
}

TEST_F(JpgTargetTest, FocusOnTheSignOrTheFrameGoesToTheNumber) {
    MainWindowUi& ui = Main();
    ui.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.window));
    for (QWidget* part :
         {static_cast<QWidget*>(ui.小于编辑框), static_cast<QWidget*>(ui.体积编辑框)}) {
        // Takes the focus away first; otherwise the second part would pass on the focus left by
        // the first.
        ui.可视画板->setFocus();
        QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(QApplication::focusWidget(), ui.数值编辑框);
    }
}

}  // namespace
