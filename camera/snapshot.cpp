// The shoot button's branches: the single snapshot and the reconnect.
#include "camera/snapshot.h"

#include <QPushButton>
#include <QWidget>

#include "camera/batch_calls.h"
#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing_panel.h"
#include "workspace/workspace_calls.h"

void OnShootButtonClick() {
    if (Camera().拍照按钮->text() != QString::fromUtf8(kCaptionConnected)) {
        ReconnectCamera();
    } else if (BatchSession.batchModeOn == 1) {
        TakeBatchShot();
    } else {
        TakeSingleSnapshot();
    }
}

void TakeSingleSnapshot() {
    CameraWindowUi& ui = Camera();
    // The picture as the control renders it from the frame: a window lying over the video on
    // the screen never gets into it.
    const QImage shown = ui.视频设备1->RenderedFrame();
    if (shown.isNull()) {
        // The camera failed or went away: the retry button takes the shoot button's place.
        if (!ui.视频设备1->Connected()) ShowConnectionState(false);
        gui::Dialogs().MessageBox(
            QStringLiteral("摄像头没有画面，无法拍照。\r\n请检查摄像头的连接后再试。"),
            QStringLiteral("提示"), gui::Buttons::Ok, gui::Icon::None);
        return;
    }
    std::vector<uint8_t> bytes = gui::BmpFileOf(shown);
    if (bytes.empty()) return;
    CameraPreview.lastSnapshot = std::move(bytes);
    MakeSnapshotCurrentPicture(CameraPreview.lastSnapshot);
    // MainWindow, now showing the snapshot, comes in front at its place as the active window.
    if (QWidget* main = MainWindowWidget()) {
        main->raise();
        main->activateWindow();
    }
}

void ReconnectCamera() { ShowConnectionState(ConnectLastDriver()); }
