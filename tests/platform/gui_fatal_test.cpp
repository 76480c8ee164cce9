// The fatal error box: shown with its caption and text, then the program ends with -1.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/gui/fatal.h"

namespace {

// Runs inside the child process: an error escapes a guarded handler. A timer reports the box
// on stdout and closes it.
void EscapeFromHandler(const char* kind) {
    // The real box, which the timer below answers.
    static gui::QtDialogService real;
    // The service is installed by address, so the object is static and stays valid until the
    // process ends.
    gui::InstallDialogService(&real);
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        std::printf("caption=%s\ntext=%s\n", box->windowTitle().toUtf8().constData(),
                    box->text().toUtf8().constData());
        // Flushed at once, so the parent gets the report however the process ends after the box
        // closes.
        std::fflush(stdout);
        box->accept();
    });
    // With "range", at(7) on three elements throws std::out_of_range; any other kind throws
    // std::bad_alloc.
    gui::Guard([kind] {
        if (std::string(kind) == "range") {
            std::vector<int> v(3);
            return v.at(7);
        }
        throw std::bad_alloc();
    });
    // Printed only if Guard came back after the error; the parent checks that this text is absent.
    std::printf("not reached\n");
}

// These two end their process, so the DISABLED_ prefix keeps them out of normal runs; RunChild
// starts them one at a time.
TEST(FatalChild, DISABLED_OutOfRange) { EscapeFromHandler("range"); }
TEST(FatalChild, DISABLED_BadAlloc) { EscapeFromHandler("alloc"); }

struct ChildRun {
    int exitCode;
    QString out;
};

// Starts this same test program again with a filter for a single test, such as
// FatalChild.DISABLED_OutOfRange, and collects its exit code and output.
ChildRun RunChild(const char* test) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=FatalChild.%1").arg(test)});
    child.start();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_TRUE(child.waitForFinished(30000));
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput())};
}

TEST(FatalError, EscapingErrorShowsTheBoxAndExitsWithMinusOne) {
    struct Case {
        const char* test;
        const char* number;
        const char* message;
    };
    const Case cases[] = {
        {"DISABLED_OutOfRange", "9", "下标越界"},
        {"DISABLED_BadAlloc", "7", "内存溢出"},
    };
    for (const Case& c : cases) {
        const ChildRun run = RunChild(c.test);
        // The system keeps only the low eight bits of the exit status, so -1 is seen as 255.
        EXPECT_EQ(run.exitCode, 255) << c.test;
        EXPECT_TRUE(run.out.contains(QStringLiteral("caption=错误\n"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("text=运行时出错!"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.number))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.message))) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("not reached")));
    }
}

TEST(FatalError, GuardPassesResultsThrough) {
    EXPECT_EQ(gui::Guard([] { return 42; }), 42);
}

}  // namespace
