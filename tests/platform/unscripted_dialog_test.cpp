// A test that meets a modal dialog nobody scripted fails at once, naming the dialog, instead
// of waiting for ctest's timeout: through the dialog service at the call, and for a modal box
// that bypasses the service a few seconds after it opened.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include "platform/gui/dialogs.h"

namespace {

TEST(UnscriptedDialog, ThroughTheServiceFailsAtOnceAndAnswersAsClosing) {
    gui::Reply reply = gui::Reply::Yes;
    EXPECT_NONFATAL_FAILURE(reply = gui::Dialogs().MessageBox(QStringLiteral("旋转失败！"),
                                                              QStringLiteral("提示"),
                                                              gui::Buttons::YesNo, gui::Icon::None),
                            "旋转失败！");
    EXPECT_EQ(reply, gui::Reply::No);
    std::optional<QString> path = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(path = gui::Dialogs().GetOpenFileName(QStringLiteral("打开图片文件"),
                                                                  QStringLiteral("图片|*.jpg"), {}),
                            "打开图片文件");
    EXPECT_FALSE(path);
    // Inside a script the script answers.
    gui::DialogScript script;
    EXPECT_EQ(gui::Dialogs().MessageBox(QStringLiteral("a"), QStringLiteral("提示"),
                                        gui::Buttons::Ok, gui::Icon::None),
              gui::Reply::Ok);
}

TEST(UnscriptedDialog, AModalBoxThatBypassesTheServiceIsFailedAndClosed) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_NONFATAL_FAILURE(
        {
            QMessageBox box;
            box.setWindowTitle(QStringLiteral("直接"));
            box.setText(QStringLiteral("没人回答的对话框"));
            box.exec();
        },
        "没人回答的对话框");
    EXPECT_LT(clock.elapsed(), 30000);
}

}  // namespace
