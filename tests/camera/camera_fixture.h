// The camera window on a fake capture backend beside a real MainWindow.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QTest>

#include "camera/camera_window.h"
#include "camera/records.h"
#include "common/program_records.h"
#include "common/test_support.h"
#include "platform/capture/capture.h"
#include "platform/files/files.h"
#include "platform/gui/geometry.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace testsupport {

class CameraWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        LoadMainWindow();
        // The layouts' own frame, so that outer sizes are the design's.
        AppState.frameExtraWidth = 0;
        AppState.frameExtraHeight = 0;
    }
    void TearDown() override {
        if (CameraPreview.windowOpen == 1) Camera().window->CloseFromCode();
        QTest::qWait(0);
        ProgramTest::TearDown();
    }

    // 文件 → 拍摄, as the user chooses it.
    CameraWindowUi& Open() {
        Main().menuShoot->trigger();
        return Camera();
    }
    static QSize Outer() { return Camera().window->OuterSize(); }
    static QRect Geometry(const QWidget* w) {
        return QRect(gui::Left(w), gui::Top(w), gui::Width(w), gui::Height(w));
    }

    ScratchDir settings_{"camera"};
    SettingsFolderGuard settingsFolder_{settings_.path()};
    capture::FakeBackend fake_{{"Fake Camera"}};
};

}  // namespace testsupport
