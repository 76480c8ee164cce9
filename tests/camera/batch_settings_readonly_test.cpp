// A settings file the user may not write: the batch settings window's OK leaves it as it was,
// says nothing (a failed settings write is ignored), and the choices stay in force for the
// rest of the run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>

#include "camera/batch_calls.h"
#include "camera/batch_settings_file.h"
#include "camera/batch_settings_window.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"
#include "workspace/main_window.h"

#include "camera/batch_folders.h"

#include "common/program_records.h"

namespace {

class ReadOnlySettingsTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(dirs_.ok());
        ASSERT_TRUE(WriteFileAtomically(BatchSettingsFilePath(), kStored));
        ASSERT_EQ(chmod(BatchSettingsFilePath().c_str(), 0444), 0);
        LoadMainWindow(false);  // reads the settings at start
    }

    // Opens the window as 速拍设置 does and runs `user` inside it.
    void WithWindow(const std::function<void(BatchSettingsWindowUi&)>& user) {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(BatchSettingsWindowOpen());
            user(BatchSettingsUi());
            if (BatchSettingsWindowOpen()) BatchSettingsUi().window->close();
        });
        OnBatchSettingsButtonClick();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static constexpr const char* kStored =
        "[保存目录]\n目录=/nowhere\n[命名格式]\n格式=.BMP\n[命名方式]\n方式=0\n"
        "[发快门声]\n是否=\n[保存设置]\n是否=\n";
    testsupport::BatchFolders dirs_;
};

TEST_F(ReadOnlySettingsTest, OkKeepsTheFileAndTheChoicesStayInForce) {
    ASSERT_EQ(BatchSettings.format, ".BMP");
    gui::DialogScript script;  // no message box may appear
    WithWindow([&](BatchSettingsWindowUi& ui) {
        ui.图片保存目录编辑框->selectAll();
        ui.图片保存目录编辑框->insert(QString::fromStdString(dirs_.folder()));
        ui.图片保存格式组合框->setCurrentIndex(0);
        emit ui.图片保存格式组合框->activated(0);
        ui.图片命名方式组合框->setCurrentIndex(1);
        emit ui.图片命名方式组合框->activated(1);
        QTest::mouseClick(ui.发快门声选择框, Qt::LeftButton);
        QTest::mouseClick(ui.保存以上设置选择框, Qt::LeftButton);
        QTest::mouseClick(ui.确定速拍设置按钮, Qt::LeftButton);
    });
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(dirs_.SettingsFile(), kStored);
    struct stat st;
    ASSERT_EQ(stat(BatchSettingsFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    EXPECT_EQ(BatchSettings.saveDir, dirs_.folder());
    EXPECT_EQ(BatchSettings.format, ".JPG");
    EXPECT_EQ(BatchSettings.namingMode, 1);
    EXPECT_EQ(BatchSettings.shutterSound, 1);
    EXPECT_EQ(BatchSettings.keepSettings, 1);
    // Opened again, the window shows the choices, not the file.
    WithWindow([&](BatchSettingsWindowUi& ui) {
        EXPECT_EQ(ui.图片保存目录编辑框->text().toStdString(), dirs_.folder());
        EXPECT_EQ(ui.图片保存格式组合框->currentIndex(), 0);
        EXPECT_EQ(ui.图片命名方式组合框->currentIndex(), 1);
        EXPECT_TRUE(ui.发快门声选择框->isChecked());
        EXPECT_TRUE(ui.保存以上设置选择框->isChecked());
    });
    EXPECT_EQ(dirs_.SettingsFile(), kStored);
}

}  // namespace
