// A photo waiting for its name in PhotoNameDialog survives the end of the program: SIGTERM
// (logout, shutdown) or MainWindow closed while the dialog is open moves it into the save
// folder under "未命名照片", byte for byte, before the private temporary folder goes; after
// kill -9 the next start does it. The program runs in a child process (the DISABLED_ body
// below) started as main starts it.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "camera/batch_settings_file.h"
#include "camera/camera_window.h"
#include "camera/photo_name_dialog.h"
#include "camera/records.h"
#include "platform/capture/capture.h"
#include "platform/files/files.h"
#include "platform/gui/end_signals.h"
#include "platform/sound/sound.h"
#include "workspace/main_window.h"

#include "common/test_support.h"

namespace fs = std::filesystem;

namespace {

// Child: batch mode in naming mode 3, one shot; while the name dialog waits, the pending
// photo's bytes are copied to $REFERENCE and "waiting" is said. With PELMARO_TEST_CLOSE_MAIN
// set, MainWindow is then closed as the window system closes it; else a signal ends it.
TEST(PendingPhotoChild, DISABLED_ShootAndWaitForTheName) {
    const char* folder = std::getenv("PELMARO_TEST_SAVE_FOLDER");
    const char* reference = std::getenv("PELMARO_TEST_REFERENCE");
    ASSERT_TRUE(folder && reference);
    SetSettingsFolderForTesting(FolderOfPath(reference));
    capture::FakeBackend camera;
    camera.Install();
    sound::SetAudioSinkForTesting("fakesink sync=false");
    QPointer<MainWindow> window;
    gui::CloseOnEndSignals([&window] {
        if (window) window->close();
    });
    window = LoadMainWindow();
    BatchSettings.saveDir = folder;
    BatchSettings.namingMode = 3;
    BatchSettings.format = ".JPG";
    BatchSession.batchModeOn = 1;
    BatchSession.reuseAsked = 1;
    LoadCameraWindow();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !Camera().视频设备1->RenderedFrame().isNull(); }, 5000));
    const bool closeMain = std::getenv("PELMARO_TEST_CLOSE_MAIN") != nullptr;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            if (!PhotoNameDialogOpen()) return;
            std::vector<uint8_t> photo;
            ReadFile(BatchSession.pendingPhotoPath, photo);
            testsupport::WriteBytes(reference, photo);
            std::printf("waiting %zu\n", photo.size());
            std::fflush(stdout);
            if (closeMain) window->close();
        });
        QTest::mouseClick(Camera().拍照按钮, Qt::LeftButton);
    });
    const int code = QApplication::exec();
    std::printf("ended=%d\n", code);
    std::fflush(stdout);
}

// Child: the program starts with the settings folder given, and ends.
TEST(PendingPhotoChild, DISABLED_Start) {
    const char* reference = std::getenv("PELMARO_TEST_REFERENCE");
    ASSERT_TRUE(reference);
    SetSettingsFolderForTesting(FolderOfPath(reference));
    LoadMainWindow();
    std::printf("started folder=%s\n", BatchSettings.saveDir.c_str());
    std::fflush(stdout);
}

// Runs a child body to its end.
std::string RunChild(const QProcessEnvironment& env, const char* body) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=PendingPhotoChild.%1").arg(body)});
    child.start();
    if (!child.waitForFinished(30000)) child.kill();
    return child.readAllStandardOutput().toStdString();
}

TEST(PendingPhotoAtExit, TheEndOfTheProgramMovesItIntoTheSaveFolder) {
    const struct {
        const char* what;
        bool closeMain;
        int signal;  // 0: none, MainWindow is closed
    } cases[] = {{"SIGTERM", false, SIGTERM},
                 {"MainWindow closed", true, 0},
                 {"kill -9: the next start saves it", false, SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir save("pending-save");
        testsupport::ScratchDir side("pending-side");
        testsupport::ScratchDir temp("pending-tmp");  // the child's temporary folders
        ASSERT_TRUE(save.ok() && side.ok() && temp.ok());
        std::string folder = save.path();
        folder.pop_back();
        const std::string reference = side.File("reference.jpg");
        testsupport::WriteBytes(save.File("未命名照片.JPG"), {'o', 'l', 'd'});  // an earlier one

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMARO_TEST_SAVE_FOLDER"), QString::fromStdString(folder));
        env.insert(QStringLiteral("PELMARO_TEST_REFERENCE"), QString::fromStdString(reference));
        if (c.closeMain) env.insert(QStringLiteral("PELMARO_TEST_CLOSE_MAIN"), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), temp.Folder());
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments(
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=PendingPhotoChild.DISABLED_ShootAndWaitForTheName")});
        child.start();
        QString out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(QStringLiteral("waiting")) && clock.elapsed() < 30000 &&
               child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            out += QString::fromUtf8(child.readAllStandardOutput());
        }
        ASSERT_TRUE(out.contains(QStringLiteral("waiting"))) << out.toStdString();
        if (c.signal != 0) ASSERT_EQ(kill(static_cast<pid_t>(child.processId()), c.signal), 0);
        const bool finished = child.waitForFinished(30000);
        if (!finished) child.kill();
        ASSERT_TRUE(finished);
        out += QString::fromUtf8(child.readAllStandardOutput());
        if (c.signal == SIGKILL) {
            // Nothing ran at the end; the next start finds the photo and saves it.
            EXPECT_FALSE(FileExists(save.File("未命名照片—1.JPG")));
            ASSERT_TRUE(WriteFileAtomically(side.File(std::string(kBatchSettingsFileName)),
                                            "[保存目录]\r\n目录=" + folder + "\r\n"));
            for (int start = 0; start < 2; ++start) {  // the second start finds nothing more
                const std::string started = RunChild(env, "DISABLED_Start");
                EXPECT_NE(started.find("started folder=" + folder), std::string::npos) << started;
            }
        } else {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_TRUE(out.contains(QStringLiteral("ended=0"))) << out.toStdString();
        }

        const std::vector<uint8_t> photo = testsupport::ReadBytes(reference);
        ASSERT_GT(photo.size(), 100u);
        EXPECT_EQ(testsupport::ReadBytes(save.File("未命名照片—1.JPG")), photo);
        EXPECT_EQ(testsupport::ReadBytes(save.File("未命名照片.JPG")),
                  (std::vector<uint8_t>{'o', 'l', 'd'}));
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{"未命名照片.JPG", "未命名照片—1.JPG"}));
    }
}

}  // namespace
