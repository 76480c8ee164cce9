// A fresh start for every test. ctest runs each test in a process of its own, but an executable
// run whole runs them all in one: the program-wide records, the GDI+ session and the windows a
// test loaded would reach the next test. Every fixture of a test that uses them derives from
// ProgramTest (or calls ResetProgramRecords in its SetUp and TearDown).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "codec/gdiplus_session.h"
#include "codec/records.h"
#include "platform/gui/form_window.h"
#ifdef PELMARO_TESTS_LINK_APP
#include "camera/records.h"
#include "workspace/records.h"
#endif

#include "common/test_support.h"

namespace testsupport {

// Deletes the program's windows left open, ends the GDI+ session and puts every program-wide
// record back as a new process has it; modifier keys are released. The windows go without
// their destroyed handlers: MainWindow's would end the application, and with it every event
// loop a later test starts. A fixture keeps no window of its own as a member.
inline void ResetProgramRecords() {
#ifdef PELMARO_TESTS_LINK_APP
    {
        gui::HoldEvents held;
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (dynamic_cast<gui::FormWindow*>(w)) windows.append(w);
        }
        for (const QPointer<QWidget>& w : windows) delete w.data();
    }
    PictureView = PictureViewRecord{};
    CaptureFrame = CaptureFrameRecord{};
    HoldRepeat = HoldRepeatRecord{};
    EditTools = EditToolsRecord{};
    AppState = AppStateRecord{};
    BatchSettings = BatchSettingsRecord{};
    BatchSession = BatchSessionRecord{};
    CameraPreview = CameraPreviewRecord{};
    ExcelNaming = ExcelNamingRecord{};
#endif
    StopGdiPlus();
    GdiPlusState = GdiPlusStateRecord{};
    ReleaseModifierKeys();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramRecords(); }
    void TearDown() override { ResetProgramRecords(); }
};

}  // namespace testsupport
