// Start-up and shut-down of MainWindow, and with it of the program.
#include <QCoreApplication>
#include <QString>

#include "camera/batch_settings_file.h"
#include "camera/camera_calls.h"
#include "camera/records.h"
#include "codec/gdiplus_session.h"
#include "platform/files/files.h"
#include "platform/files/leftovers.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/capture_frame.h"
#include "workspace/edit_tool_window.h"
#include "workspace/main_window.h"
#include "workspace/open_picture.h"
#include "workspace/output_size.h"
#include "workspace/records.h"
#include "workspace/startup.h"

namespace {

// The layouts assume this client area for MainWindow.
constexpr int kLayoutClientWidth = 586;
constexpr int kLayoutClientHeight = 360;

const char* const kDefaultHint = "您可以打开一图片文件或通过拍照来采集头像";

// The system setting that shows window contents while dragging has no counterpart on Linux:
// it reads as off and writing it changes nothing.
int DragFullWindowsSetting() { return 0; }
void SetDragFullWindowsSetting(int) {}

// What runs that were killed left behind: their temporary folders, and half-written files
// beside the photos of the save folder and beside the settings file. A photo such a run left
// waiting for its name comes into the save folder first.
void RemoveLeftoversOfKilledRuns() {
    RemoveLeftoversAtStartUp({BatchSettings.saveDir, FolderOfPath(BatchSettingsFilePath())},
                             RescuePhotoOfEndedRun);
}

}  // namespace

void OnMainWindowCreated() {
    MainWindowUi& ui = Main();
    MainWindow* w = ui.window;

    AppState.frameExtraHeight = kLayoutClientHeight - w->ClientHeight();
    AppState.frameExtraWidth = kLayoutClientWidth - w->ClientWidth();
    w->SetOuterSize(w->OuterWidth(), w->OuterHeight() + AppState.frameExtraHeight);
    w->SetOuterSize(w->OuterWidth() + AppState.frameExtraWidth, w->OuterHeight());

    EditTools.charWidth = 6;
    EditTools.lineHeight = 12;
    w->setWindowTitle(QStringLiteral("Pelmaro V2.6"));
    ui.状态条1->SetPartText(0, QString::fromUtf8(kDefaultHint));
    ui.横向滚动条->SetEnabled(false);
    ui.纵向滚动条->SetEnabled(false);
    ui.尺寸组合框->setCurrentIndex(kDefaultPresetIndex);

    const SizePreset* start = SizePresetAt(kDefaultPresetIndex);
    CaptureFrame.width = Int32OfText(start->widthText);
    CaptureFrame.height = Int32OfText(start->heightText);
    PictureView.centreX = gui::Width(ui.可视画板) / 2;
    PictureView.centreY = gui::Height(ui.可视画板) / 2;
    CaptureFrame.left = PictureView.centreX - CaptureFrame.width / 2;
    CaptureFrame.top = PictureView.centreY - CaptureFrame.height / 2;
    PlaceCapturePanel();
    CaptureFrame.jpgTargetBytes = ui.数值编辑框->DoubleValue() * 1024;

    StartCameraSide();
    RemoveLeftoversOfKilledRuns();
    AppState.tempDir = PrivateTempFolder();

    AcceptFileDropsOn(ui.可视画板);

    LoadEditToolWindow();

    AppState.dragFullWindowsWasOn = DragFullWindowsSetting();
    SetDragFullWindowsSetting(0);

    StartGdiPlus();
}

void OnMainWindowDestroy() {
    if (AppState.dragFullWindowsWasOn == 1) SetDragFullWindowsSetting(1);
    StopGdiPlus();
    PictureView.pictureHandle = QImage();
    StopCameraSide();
    // This only asks the event loop to return with code 0; the handler itself still runs to its
    // end.
    QCoreApplication::exit(0);
}
