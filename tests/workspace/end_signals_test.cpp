// Start-up that cannot hang on a hostile settings file, and SIGTERM, SIGINT and SIGHUP that
// end the program as closing its window does. Both run MainWindow in a child process (the
// DISABLED_ bodies below), so that a hang or a killed process cannot take the tests with it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "camera/batch_settings_file.h"
#include "camera/records.h"
#include "common/test_support.h"
#include "platform/files/files.h"
#include "platform/gui/end_signals.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

// The settings folder of a child run, passed down by the parent.
void UseSettingsFolderOfParent() {
    if (const char* folder = std::getenv("PELMARO_TEST_SETTINGS_FOLDER"))
        SetSettingsFolderForTesting(folder);
}

// Child: MainWindow starts with whatever the settings folder holds, then says so.
TEST(EndSignalsChild, DISABLED_StartAndReport) {
    UseSettingsFolderOfParent();
    LoadMainWindow();
    std::printf("started folder=[%s]\n", BatchSettings.saveDir.c_str());
    std::fflush(stdout);
}

// Child: the program's own start (as main does), a rotation temporary in the private folder,
// then the event loop until a signal ends it.
TEST(EndSignalsChild, DISABLED_RunUntilSignalled) {
    UseSettingsFolderOfParent();
    QPointer<MainWindow> window;
    gui::CloseOnEndSignals([&window] {
        if (window) window->close();
    });
    window = LoadMainWindow();
    testsupport::WriteBytes(AppState.tempDir + "临时E.bmp", {'B', 'M'});
    std::printf("temp=%s\n", AppState.tempDir.c_str());
    std::fflush(stdout);
    const int code = QApplication::exec();
    std::printf("ended=%d\n", code);
    std::fflush(stdout);
}

QProcess* StartChild(QProcess& child, const char* test, const std::string& settingsFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMARO_TEST_SETTINGS_FOLDER"),
               QString::fromStdString(settingsFolder));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=EndSignalsChild.%1").arg(test)});
    child.start();
    return &child;
}

TEST(EndSignals, StartsWhateverTheSettingsFileIs) {
    const struct {
        const char* what;
        std::function<bool(const std::string& path)> make;
        const char* folder;  // BatchSettings.saveDir read from it
    } cases[] = {
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, ""},
        {"a link to /dev/zero",
         [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; }, ""},
        {"an ordinary file",
         [](const std::string& p) {
             return WriteFileAtomically(p, std::string("[保存目录]\n目录=/srv/照片\n"));
         },
         "/srv/照片"},
    };
    for (const auto& c : cases) {
        testsupport::ScratchDir settings("end-signals");
        ASSERT_TRUE(settings.ok());
        ASSERT_TRUE(c.make(settings.path() + std::string(kBatchSettingsFileName))) << c.what;
        QProcess child;
        StartChild(child, "DISABLED_StartAndReport", settings.path());
        const bool finished = child.waitForFinished(30000);
        if (!finished) child.kill();
        ASSERT_TRUE(finished) << c.what << ": start-up hangs";
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_TRUE(
            out.contains(QStringLiteral("started folder=[%1]").arg(QString::fromUtf8(c.folder))))
            << c.what << "\n"
            << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << c.what;
    }
}

TEST(EndSignals, EachEndsTheProgramAsClosingItsWindowDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        testsupport::ScratchDir settings("end-signals");
        ASSERT_TRUE(settings.ok());
        const std::string file = settings.path() + std::string(kBatchSettingsFileName);
        ASSERT_TRUE(WriteFileAtomically(file, std::string("[保存目录]\r\n目录=/srv\r\n")));
        QProcess child;
        StartChild(child, "DISABLED_RunUntilSignalled", settings.path());
        QString out;
        QElapsedTimer clock;
        clock.start();
        const auto tempLine = [&out] {
            const qsizetype at = out.indexOf(QStringLiteral("temp="));
            return at < 0 ? -1 : out.indexOf(QLatin1Char('\n'), at);
        };
        while (tempLine() < 0 && clock.elapsed() < 30000 && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            out += QString::fromUtf8(child.readAllStandardOutput());
        }
        ASSERT_GE(tempLine(), 0) << out.toStdString();
        const qsizetype start = out.indexOf(QStringLiteral("temp=")) + 5;
        const std::string temp = out.mid(start, tempLine() - start).toStdString();
        ASSERT_TRUE(FolderExists(temp)) << temp;

        ASSERT_EQ(kill(static_cast<pid_t>(child.processId()), signal), 0);
        const bool finished = child.waitForFinished(30000);
        if (!finished) child.kill();
        ASSERT_TRUE(finished);
        out += QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(out.contains(QStringLiteral("ended=0"))) << out.toStdString();
        EXPECT_FALSE(FileExists(temp)) << "the private folder is left behind: " << temp;
        // The settings are as they were written, and no half-written temporary is left.
        std::string bytes;
        EXPECT_TRUE(ReadFile(file, bytes));
        EXPECT_EQ(bytes, "[保存目录]\r\n目录=/srv\r\n");
    }
}

}  // namespace
