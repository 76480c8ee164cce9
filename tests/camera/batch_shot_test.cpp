// Batch shooting through the real camera window: the batch-mode switch with its reuse
// question, and shots by the shoot button in every naming mode and format, with the folder,
// size and write failures they can meet.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "camera/batch_settings_file.h"
#include "camera/batch_settings_window.h"
#include "camera/batch_shot.h"
#include "camera/camera_window.h"
#include "camera/excel_calls.h"
#include "camera/excel_naming_window.h"
#include "camera/photo_name_dialog.h"
#include "camera/records.h"
#include "platform/capture/capture.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"
#include "platform/imaging/decode.h"
#include "platform/sound/sound.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

#include "camera/batch_folders.h"

#include "common/program_records.h"

namespace fs = std::filesystem;

namespace {

// The tests drive the real camera window with mouse clicks while a fake backend supplies the
// picture, and then read the save folder, the message boxes, the clip counter and the shared
// records. The fixture first fills BatchSettings and the main window's boxes; a test then opens
// the camera, ticks the batch-mode box and presses the shoot button. A press can open a modal
// window that holds up the click, so what is to happen inside it is queued with WhenOpen
// beforehand. BatchSettings and BatchSession are program-wide, so a test that loops over cases
// puts the fields it needs back itself.
QImage Scene() {
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter p(&picture);
    // The 40 by 30 blocks make a picture without mirror symmetry, which lets a test tell a
    // mirrored shot from a plain one. The modulo keeps each colour part within 0 to 255: the block
    // at x=624, y=0 has red 4368 % 256 = 16 and blue 112, while the block at 0, 0 is black.
    for (int y = 0; y < 480; y += 16) {
        for (int x = 0; x < 640; x += 16)
            p.fillRect(x, y, 16, 16, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    }
    return picture;
}

class BatchShotTest : public testsupport::ProgramTest {
protected:
    // LoadMainWindow reads the stored settings, so BatchSettings is filled after it; set earlier,
    // the values could be replaced by those from the file. The fake backend is installed before a
    // test can open the camera window.
    void SetUp() override {
        ProgramTest::SetUp();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its folder.
        ASSERT_TRUE(dirs_.ok());
        fake_.SetPicture(Scene());
        fake_.Install();
        // The sink discards the audio and does not wait for the clock, so clips can start without
        // sound hardware and the tests compare the ClipsStarted count.
        sound::SetAudioSinkForTesting("fakesink sync=false");
        LoadMainWindow(false);
        folder_ = dirs_.folder();
        BatchSettings.saveDir = folder_;
        BatchSettings.format = ".JPG";
        Main().像宽编辑框->SetTextFromCode(QStringLiteral("120"));
        Main().像高编辑框->SetTextFromCode(QStringLiteral("150"));
        // The target is in kilobytes: the JPG test below compares file sizes with 50 * 1024 bytes.
        Main().数值编辑框->SetTextFromCode(QStringLiteral("50"));
    }
    // The window goes first, and its deferred deletion is delivered at once, so that it is gone
    // before the base class tears the program down. The clock and the audio sink are set outside
    // the fixture object and would otherwise reach into the next test.
    void TearDown() override {
        if (CameraPreview.windowOpen == 1) Camera().window->CloseFromCode();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetBatchClockForTesting({});
        sound::SetAudioSinkForTesting("");
        ProgramTest::TearDown();
    }

    // The window alone is not enough for a shot: the wait lasts until the video control has
    // rendered a frame, at most 5 seconds. The ASSERT macros leave just this helper, not the test
    // that called it.
    void OpenCamera() {
        LoadCameraWindow();
        ASSERT_EQ(CameraPreview.windowOpen, 1);
        ASSERT_TRUE(
            QTest::qWaitFor([] { return !Camera().视频设备1->RenderedFrame().isNull(); }, 5000));
    }
    // The user ticks or unticks 使用批量速拍模式.
    static void ClickBatchModeCheck() {
        QTest::mouseClick(Camera().批量速拍选择框, Qt::LeftButton);
    }
    static void Shoot() { QTest::mouseClick(Camera().拍照按钮, Qt::LeftButton); }

    // No answer to the reuse question is scripted here, so the tests that turn keepSettings on
    // open the camera and click the box themselves.
    void SwitchBatchModeOn() {
        OpenCamera();
        ClickBatchModeCheck();
        ASSERT_EQ(BatchSession.batchModeOn, 1);
    }

    // Runs `inside` once the modal window `open` reports is up, then closes it if it stayed.
    static void WhenOpen(bool (*open)(), gui::FormWindow* (*window)(), std::function<void()> inside,
                         bool* seen) {
        // A zero timer fires when an event loop next runs, which is the modal window's own loop
        // once the following click has opened it. The lambda copies its captures because WhenOpen
        // has returned by then. `seen` is a bare pointer, so the flag must live until the timer
        // has fired, even if no window came up.
        QTimer::singleShot(0, [=] {
            *seen = open();
            if (!*seen) return;
            // Key presses sent by `inside` need the window to be active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
            inside();
            // `inside` may have ended the window already, for example with Return. One that is
            // still open has to be closed, or the click that opened it would never come back.
            if (open()) window()->close();
        });
    }

    std::set<std::string> Files() const { return dirs_.Files(); }
    std::string Ini() const { return dirs_.SettingsFile(); }

    testsupport::BatchFolders dirs_;
    // The existing folder; tests that need a missing one point BatchSettings.saveDir at a path
    // below it.
    std::string folder_;
    capture::FakeBackend fake_;
};

// Plain functions, since WhenOpen takes function pointers. They look the window up when called, so
// they yield the one open at that moment.
gui::FormWindow* SettingsWindow() { return BatchSettingsUi().window; }
gui::FormWindow* NameDialog() { return PhotoNameUi().window; }

// The camera window stays open through all cases while the settings change between shots, so this
// also shows that a press uses the settings in force at that time. The folder is emptied per case,
// and numbering begins again at 0001 although earlier cases had gone further.
TEST_F(BatchShotTest, EachPressWritesOneFramedPhotoNamedByTheMode) {
    struct Case {
        int mode;
        const char* prefix;
        const char* format;
        // Names in the order of the presses; their count is also the number of presses.
        std::vector<std::string> names;
    };
    // In mode 0 the second press meets the name of the first, as the clock stands still, and gets
    // the suffix —1. In the last row the leading dot and both slashes of the prefix turn into
    // underscores, so "../../up" becomes "_._.._up" and the photo lands in the save folder itself.
    const Case cases[] = {
        {0, "", ".JPG", {"2024-3-7 8-5-9.JPG", "2024-3-7 8-5-9—1.JPG"}},
        {1, "", ".JPG", {"0001.JPG", "0002.JPG", "0003.JPG"}},
        {1, "", ".BMP", {"0001.BMP", "0002.BMP"}},
        {2, "abc", ".GIF", {"abc0001.GIF", "abc0002.GIF"}},
        {2, "../../up", ".JPG", {"_._.._up0001.JPG"}},
    };
    // 8:05:09 shows that the parts of the name carry no leading zeros and are joined by hyphens:
    // 8-5-9.
    SetBatchClockForTesting([] { return QDateTime(QDate(2024, 3, 7), QTime(8, 5, 9)); });
    SwitchBatchModeOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " mode " + std::to_string(c.mode));
        // Files() returns a set by value, so deleting the files does not disturb the loop over
        // their names.
        for (const std::string& f : Files()) fs::remove(folder_ + "/" + f);
        BatchSettings.namingMode = c.mode;
        BatchSettings.customPrefix = c.prefix;
        BatchSettings.format = c.format;
        gui::DialogScript script;
        for (size_t i = 0; i < c.names.size(); ++i) Shoot();
        // The streamed text is evaluated only if the check fails, that is, when there is a box
        // whose text can be read.
        EXPECT_TRUE(script.Shown().empty()) << script.Last().text.toStdString();
        // Comparing the whole set also catches a surplus file, such as a leftover temporary.
        EXPECT_EQ(Files(), std::set<std::string>(c.names.begin(), c.names.end()));
        // The fake picture does not change, so a frame taken after the shots can stand for what
        // they photographed.
        const QImage expected = CapturePreviewFrame(120, 150);
        for (const std::string& name : c.names) {
            const std::vector<uint8_t> bytes = testsupport::ReadBytes(folder_ + "/" + name);
            const imaging::Image photo = imaging::Decode(bytes);
            EXPECT_EQ(photo.width, 120);
            EXPECT_EQ(photo.height, 150);
            if (std::string(c.format) == ".JPG") {
                EXPECT_LE(bytes.size(), 50u * 1024);
            }
            // BMP is compared pixel by pixel because it loses nothing; JPG compression and the GIF
            // palette may change colours. Point 60, 75 is the centre of the 120 by 150 photo, and
            // the mask drops the alpha byte, which a photo file need not keep.
            if (std::string(c.format) == ".BMP") {
                ASSERT_TRUE(photo.complete());
                EXPECT_EQ(photo.at(60, 75) & 0xFFFFFF, expected.pixel(60, 75) & 0xFFFFFF);
                EXPECT_EQ(photo.at(0, 0) & 0xFFFFFF, expected.pixel(0, 0) & 0xFFFFFF);
            }
        }
    }
    EXPECT_FALSE(FileExists(FolderOfPath(folder_) + "up0001.JPG"));
}

TEST_F(BatchShotTest, AMissingFolderOpensTheSettingsWithoutASound) {
    // With the sound switched on, an unchanged clip count proves that the shot stopped before the
    // shutter.
    BatchSettings.shutterSound = 1;
    SwitchBatchModeOn();
    // A folder that is named but missing gets a message before the settings window; an empty
    // setting leads straight to the window with no message.
    for (const std::string& dir : {folder_ + "/gone", std::string()}) {
        SCOPED_TRACE(dir);
        BatchSettings.saveDir = dir;
        // The counter keeps running from pass to pass, so it is compared with its value just
        // before the press.
        const int clips = sound::ClipsStarted();
        gui::DialogScript script;
        bool settingsShown = false;
        WhenOpen(
            BatchSettingsWindowOpen, SettingsWindow, [] {}, &settingsShown);
        Shoot();
        EXPECT_TRUE(settingsShown);
        if (dir.empty()) {
            EXPECT_TRUE(script.Shown().empty());
        } else {
            // Fatal, because Last() is read next and needs a box to have been shown.
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Last().text,
                      QStringLiteral("批量速拍图片保存目录不存在，请重新设置。"));
            EXPECT_EQ(script.Last().caption, QStringLiteral("提示："));
        }
        EXPECT_EQ(sound::ClipsStarted(), clips);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(BatchShotTest, TheBatchSettingsButtonOpensTheSettings) {
    SwitchBatchModeOn();
    // QTest clicks need a shown control, and this button appears with batch mode.
    ASSERT_TRUE(Camera().速拍设置按钮->isVisible());
    bool settingsShown = false;
    WhenOpen(
        BatchSettingsWindowOpen, SettingsWindow, [] {}, &settingsShown);
    QTest::mouseClick(Camera().速拍设置按钮, Qt::LeftButton);
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(Files().empty());
}

// Naming mode 4 asks the Excel naming window first; the folder is tested before it.
TEST_F(BatchShotTest, ModeFourWithoutItsWindowAsksAndShootsNothing) {
    SwitchBatchModeOn();
    BatchSettings.namingMode = 4;
    BatchSettings.shutterSound = 1;
    struct Case {
        const char* what;
        bool folderThere;
        QString message;
    };
    // In the first row the reply No to the question leads to the settings window. In the second
    // the folder message comes instead of the question, not in addition to it, which the count of
    // one box below checks.
    const Case cases[] = {
        {"no Excel window", true,
         QStringLiteral("当前批量命名方式需导入EXCEL文件，是否沿用此命名方式？")},
        {"the folder first", false, QStringLiteral("批量速拍图片保存目录不存在，请重新设置。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchSettings.saveDir = c.folderThere ? folder_ : folder_ + "/gone";
        const int clips = sound::ClipsStarted();
        gui::DialogScript script;
        script.Answer(gui::Reply::No);
        bool settingsShown = false;
        WhenOpen(
            BatchSettingsWindowOpen, SettingsWindow, [] {}, &settingsShown);
        Shoot();
        EXPECT_TRUE(settingsShown);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().text, c.message);
        EXPECT_EQ(sound::ClipsStarted(), clips);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(BatchShotTest, TheShutterSoundsOnlyWhenChosen) {
    SwitchBatchModeOn();
    BatchSettings.namingMode = 1;
    // `on` doubles as the expected rise of the counter: one clip for 1, none for 0.
    for (int on : {1, 0}) {
        BatchSettings.shutterSound = on;
        const int clips = sound::ClipsStarted();
        Shoot();
        EXPECT_EQ(sound::ClipsStarted(), clips + on);
    }
    // Both shots were written, so the silent one was silent by choice and not because it failed.
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(BatchShotTest, ATargetBelowTheSmallestJpgWritesNothingAndAsksNoName) {
    // 0.2 KB is about 205 bytes, less than a 120 by 150 JPG can be squeezed into.
    Main().数值编辑框->SetTextFromCode(QStringLiteral("0.2"));
    SwitchBatchModeOn();
    // Mode 1 needs no name; mode 3 would ask for one, so it shows that the size is tested before
    // the name dialog.
    for (int mode : {1, 3}) {
        BatchSettings.namingMode = mode;
        gui::DialogScript script;
        bool dialogShown = false;
        WhenOpen(
            PhotoNameDialogOpen, NameDialog, [] {}, &dialogShown);
        Shoot();
        EXPECT_FALSE(dialogShown);
        ASSERT_EQ(script.Shown().size(), 1u);
        // Only the beginning is compared, because the measured minimum size follows it.
        EXPECT_TRUE(script.Last().text.startsWith(
            QStringLiteral("当前采集区域输出图片所能达到的最小体积为")));
        EXPECT_EQ(script.Last().caption, QStringLiteral("提示"));
        EXPECT_TRUE(Files().empty());
        // No dialog ran an event loop, so the WhenOpen timer may still be waiting. It has to fire
        // while dialogShown, which it writes to, is in scope.
        QApplication::processEvents();
    }
}

TEST_F(BatchShotTest, ModeThreeAsksForTheNameOfEachPhoto) {
    SwitchBatchModeOn();
    BatchSettings.namingMode = 3;
    // The same name twice: the second photo must not replace the first and gets the suffix —1.
    for (const char* name : {"张三", "张三"}) {
        bool dialogShown = false;
        WhenOpen(
            PhotoNameDialogOpen, NameDialog,
            [name] {
                PhotoNameUi().编辑框1->insert(QString::fromUtf8(name));
                // Return accepts the name and closes the dialog, so WhenOpen finds nothing left to
                // close.
                QTest::keyClick(PhotoNameUi().编辑框1, Qt::Key_Return);
            },
            &dialogShown);
        Shoot();
        EXPECT_TRUE(dialogShown);
        // Delivers the deferred deletion of the closed dialog before the next shot opens another.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(Files(), (std::set<std::string>{"张三.JPG", "张三—1.JPG"}));
    // The path stays in the record after the photo has been named, while the file is gone. A
    // waiting photo is therefore recognised by the file, not by a filled path.
    EXPECT_EQ(BatchSession.pendingPhotoPath, PrivateTempFolder() + "临时C.JPG");
    EXPECT_FALSE(FileExists(BatchSession.pendingPhotoPath));
}

// A photo whose name dialog was closed with its close box is not written over by the next
// shot: it is kept in the save folder as an unnamed photo.
TEST_F(BatchShotTest, ThePhotoOfAClosedNameDialogIsKeptWhenTheNextShotComes) {
    SwitchBatchModeOn();
    BatchSettings.namingMode = 3;
    bool dialogShown = false;
    // Read while the dialog is up, since the next shot moves this photo away and puts its own in
    // the temporary file.
    std::vector<uint8_t> first;
    WhenOpen(
        PhotoNameDialogOpen, NameDialog,
        [&first] { first = testsupport::ReadBytes(BatchSession.pendingPhotoPath); }, &dialogShown);
    Shoot();  // closed with the close box
    ASSERT_TRUE(dialogShown);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Files().empty());
    // The mirrored scene gives the second photo other bytes, so the comparisons at the end show
    // which photo ended up under which name.
    fake_.SetPicture(Scene().mirrored(true, false));
    WhenOpen(
        PhotoNameDialogOpen, NameDialog,
        [] {
            PhotoNameUi().编辑框1->insert(QStringLiteral("B"));
            QTest::keyClick(PhotoNameUi().编辑框1, Qt::Key_Return);
        },
        &dialogShown);
    Shoot();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Files(), (std::set<std::string>{"未命名照片.JPG", "B.JPG"}));
    // Makes sure that real photo data was read; two empty reads would compare as equal.
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(testsupport::ReadBytes(folder_ + "/未命名照片.JPG"), first);
    EXPECT_NE(testsupport::ReadBytes(folder_ + "/B.JPG"), first);
}

TEST_F(BatchShotTest, AFolderThatRefusesTheWriteIsSaid) {
    // Mounting needs privileges, hence the skip. A read-only file system refuses the write even to
    // a privileged user, whom permission bits on the folder would not stop.
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    SwitchBatchModeOn();
    BatchSettings.namingMode = 1;
    gui::DialogScript script;
    Shoot();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().caption, QStringLiteral("提示"));
    // The message carries the full path of the photo, here the first number of mode 1.
    EXPECT_TRUE(script.Last().text.contains(QString::fromStdString(folder_ + "/0001.JPG")));
    EXPECT_TRUE(Files().empty());
    // MNT_DETACH takes the mount away even if something still has it in use.
    umount2(folder_.c_str(), MNT_DETACH);
}

// A camera that stops (unplugged, its source ended) in batch mode: the window learns it, the
// retry button takes the shoot button's place, and a shot that writes nothing is silent.
TEST_F(BatchShotTest, ACameraThatStopsGivesTheRetryButtonAndNoSilentShots) {
    BatchSettings.shutterSound = 1;
    BatchSettings.namingMode = 1;
    // With false the press itself meets the missing camera and reports it; with true the preview
    // has noticed first, and the press is already a retry, which shows no message.
    for (bool tickFirst : {false, true}) {
        SCOPED_TRACE(tickFirst ? "noticed by the preview" : "noticed by the shot");
        fake_.Reappear();
        SwitchBatchModeOn();
        const int clips = sound::ClipsStarted();
        gui::DialogScript script;
        fake_.Vanish();
        if (tickFirst) {
            // Waiting runs the event loop, in which the preview can find out that the device is
            // gone. The other branch clicks without waiting.
            ASSERT_TRUE(QTest::qWaitFor(
                [] { return Camera().拍照按钮->text() == QStringLiteral("重 试"); }, 2000));
            Shoot();  // now a retry: the camera is still gone
            EXPECT_TRUE(script.Shown().empty());
        } else {
            Shoot();
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_TRUE(script.Last().text.startsWith(QStringLiteral("摄像头已停止工作")))
                << script.Last().text.toStdString();
        }
        EXPECT_EQ(Camera().拍照按钮->text(), QStringLiteral("重 试"));
        // isVisibleTo asks whether the control would show along with its window, so the answer
        // does not hang on the window's own visibility.
        EXPECT_TRUE(Camera().标签1->isVisibleTo(Camera().window));
        EXPECT_FALSE(Camera().视频设备1->isVisibleTo(Camera().window));
        EXPECT_FALSE(Camera().上标签->isVisibleTo(Camera().window));
        EXPECT_EQ(sound::ClipsStarted(), clips) << "a shutter for a shot that wrote nothing";
        EXPECT_TRUE(Files().empty());
        // Plugged in again: the retry brings the batch camera back, and a shot writes.
        fake_.Reappear();
        // This press only reconnects. The photo comes from the next one, after the wait for a
        // fresh frame, and the counter rises by one for the two presses.
        Shoot();
        EXPECT_EQ(Camera().拍照按钮->text(), QStringLiteral("拍 照"));
        EXPECT_TRUE(Camera().上标签->isVisibleTo(Camera().window));
        ASSERT_TRUE(
            QTest::qWaitFor([] { return !Camera().视频设备1->RenderedFrame().isNull(); }, 5000));
        Shoot();
        EXPECT_EQ(Files(), std::set<std::string>{"0001.JPG"});
        EXPECT_EQ(sound::ClipsStarted(), clips + 1);
        // The next pass expects an empty folder and again the name 0001.JPG.
        fs::remove(folder_ + "/0001.JPG");
        Camera().window->CloseFromCode();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Batch mode outlives the window. Left at 1, the click in the next pass would switch it
        // off, and the check in SwitchBatchModeOn would fail.
        BatchSession.batchModeOn = 0;
    }
}

// The photo of a mode-3 shot that cannot be written to its temporary file: said like every
// failed write, no name dialog, no shutter.
TEST_F(BatchShotTest, AModeThreeTemporaryThatCannotBeWrittenIsSaidWithoutADialog) {
    BatchSettings.shutterSound = 1;
    SwitchBatchModeOn();
    BatchSettings.namingMode = 3;
    // The path that mode 3 gives pendingPhotoPath. A directory of that name makes writing the file
    // fail while the save folder stays usable.
    const std::string blocked = PrivateTempFolder() + "临时C.JPG";
    ASSERT_TRUE(fs::create_directory(blocked));  // something that is no file holds the name
    const int clips = sound::ClipsStarted();
    gui::DialogScript script;
    bool dialogShown = false;
    WhenOpen(
        PhotoNameDialogOpen, NameDialog, [] {}, &dialogShown);
    Shoot();
    // Lets the WhenOpen timer fire, so the check below speaks of a callback that has run and found
    // no dialog.
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Last().text.startsWith(QStringLiteral("无法写入照片文件")))
        << script.Last().text.toStdString();
    EXPECT_TRUE(script.Last().text.contains(QString::fromStdString(blocked)));
    EXPECT_EQ(sound::ClipsStarted(), clips);
    EXPECT_TRUE(Files().empty());
    // Removes the empty directory so that the temporary name is free again.
    fs::remove(blocked);
}

// Mode 4 through the shoot button: each written photo steps the sheet to the next row, so the
// next photo takes the next name.
TEST_F(BatchShotTest, ModeFourStepsToTheNextRowAfterEachPhoto) {
    SwitchBatchModeOn();
    BatchSettings.namingMode = 4;
    // The naming window has to be open before the shot; without it mode 4 asks a question instead.
    LoadExcelNamingWindow();
    ExcelNamingWindowUi* excel = ExcelNamingUi();
    ASSERT_NE(excel, nullptr);
    gui::DialogScript script;
    // Answers the file dialog that the import button opens.
    script.Path(QString::fromStdString(testsupport::Fixture("platform", "sheets/class_xlwt.xls")));
    QTest::mouseClick(excel->导入EXCEL按钮, Qt::LeftButton);
    // The click picks the cell that holds S01; the check below it guards the position, which
    // depends on the table's layout.
    QTest::mouseClick(excel->高级表格1->viewport(), Qt::LeftButton, {}, QPoint(100, 21));
    ASSERT_EQ(ExcelNaming.cellText, "S01");
    QTest::mouseClick(excel->下跳选择框, Qt::LeftButton, {}, QPoint(8, 12));
    ASSERT_TRUE(excel->下跳选择框->isChecked());
    Shoot();
    Shoot();
    EXPECT_EQ(Files(), (std::set<std::string>{"S01.JPG", "S02.JPG"}));
    // Two photos moved the cell twice, from S01 over S02 to S03, so it already holds the name for
    // a third.
    EXPECT_EQ(ExcelNaming.cellText, "S03");
    EXPECT_EQ(script.Shown().size(), 1u) << script.Last().text.toStdString();  // the open dialog
    CloseExcelNamingWindow();
}

// The batch-mode switch and its reuse question.
TEST_F(BatchShotTest, TheReuseQuestionTakesOverTheStoredFrameOnce) {
    struct Case {
        const char* what;
        int keep;
        const char* format;
        const char* storedKb;
        gui::Reply answer;
        bool asked;
        const char* width;  // the boxes afterwards
        const char* height;
        const char* kb;
        const char* fileKb;  // 体积 in the file afterwards ("-" = untouched)
    };
    // The boxes start at 120, 150 and 50, the file at 200 and 240. Yes brings 200 by 240 into the
    // boxes; a stored target of 30 replaces the 50, while an empty one leaves 50 in the box and
    // has it written to the file. For BMP the target is touched on neither side.
    const Case cases[] = {
        {"Yes takes width, height and JPG target", 1, ".JPG", "30", gui::Reply::Yes, true, "200",
         "240", "30", "30"},
        {"an empty target keeps the box and writes it", 1, ".JPG", "", gui::Reply::Yes, true, "200",
         "240", "50", "50"},
        {"BMP leaves the target alone", 1, ".BMP", "", gui::Reply::Yes, true, "200", "240", "50",
         ""},
        {"keep-settings off never asks", 0, ".JPG", "30", gui::Reply::Yes, false, "120", "150",
         "50", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The question comes once per session, so without a new record the reuseAsked of the first
        // case would silence the later ones.
        BatchSession = BatchSessionRecord{};
        BatchSettings.keepSettings = c.keep;
        BatchSettings.format = c.format;
        Main().像宽编辑框->SetTextFromCode(QStringLiteral("120"));
        Main().像高编辑框->SetTextFromCode(QStringLiteral("150"));
        Main().数值编辑框->SetTextFromCode(QStringLiteral("50"));
        // The stored values must be in the file before the batch box is clicked, since the click
        // takes them over.
        WriteBatchWidthKey("200");
        WriteBatchHeightKey("240");
        WriteBatchJpgKbKey(c.storedKb);
        OpenCamera();
        gui::DialogScript script;
        script.Answer(c.answer);
        ClickBatchModeCheck();
        EXPECT_EQ(BatchSession.batchModeOn, 1);
        // Set even when keepSettings is off and no box appeared.
        EXPECT_EQ(BatchSession.reuseAsked, 1);
        ASSERT_EQ(script.Shown().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(script.Last().text, QStringLiteral("是否沿用之前的速拍设置？"));
            EXPECT_EQ(script.Last().caption, QStringLiteral("询问："));
            EXPECT_EQ(script.Last().buttons, gui::Buttons::YesNo);
            EXPECT_EQ(script.Last().icon, gui::Icon::Question);
        }
        EXPECT_EQ(Main().像宽编辑框->text().toStdString(), c.width);
        EXPECT_EQ(Main().像高编辑框->text().toStdString(), c.height);
        EXPECT_EQ(Main().数值编辑框->text().toStdString(), c.kb);
        // The frame on the video follows the boxes, not just their text.
        EXPECT_EQ(CaptureFrame.width, std::stoi(c.width));
        // The key and the line end are part of the search, so an expected empty value matches only
        // an empty entry and not one of 50.
        EXPECT_NE(Ini().find(std::string("体积=") + c.fileKb + "\n"), std::string::npos) << Ini();
        EXPECT_TRUE(Camera().速拍设置按钮->isVisibleTo(Camera().window));
        EXPECT_TRUE(Camera().上标签->isVisibleTo(Camera().window));
        // Off again: the batch controls go.
        ClickBatchModeCheck();
        EXPECT_EQ(BatchSession.batchModeOn, 0);
        EXPECT_FALSE(Camera().速拍设置按钮->isVisibleTo(Camera().window));
        EXPECT_FALSE(Camera().拍图上移按钮->isVisibleTo(Camera().window));
        // The next case needs a newly opened window on the reset session.
        Camera().window->CloseFromCode();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BatchShotTest, NoOpensTheSettingsAndLaterSwitchingsOnWriteTheBoxes) {
    BatchSettings.keepSettings = 1;
    OpenCamera();
    gui::DialogScript script;
    script.Answer(gui::Reply::No);
    bool settingsShown = false;
    WhenOpen(
        BatchSettingsWindowOpen, SettingsWindow, [] {}, &settingsShown);
    ClickBatchModeCheck();
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(BatchSession.batchModeOn, 1);
    EXPECT_EQ(Main().像宽编辑框->text(), QStringLiteral("120"));
    ClickBatchModeCheck();  // off
    // Changed while batch mode is off, so that 200 in the file can only come from the box at the
    // second switching on.
    Main().像宽编辑框->SetTextFromCode(QStringLiteral("200"));
    ClickBatchModeCheck();  // on again: no question, the boxes are written
    // Still the one box from the first switching on.
    EXPECT_EQ(script.Shown().size(), 1u);
    const std::string ini = Ini();
    EXPECT_NE(ini.find("宽=200\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("高=150\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("体积=50\n"), std::string::npos) << ini;
}

}  // namespace
