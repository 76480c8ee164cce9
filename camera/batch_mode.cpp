#include "camera/batch_mode.h"

#include <QString>

#include "camera/batch_calls.h"
#include "camera/batch_settings_file.h"
#include "camera/batch_settings_window.h"
#include "camera/camera_window.h"
#include "camera/excel_calls.h"
#include "camera/records.h"
#include "platform/gui/dialogs.h"
#include "platform/text/text.h"
#include "workspace/workspace_calls.h"

namespace {

// Until the camera window's controls are reachable (the camera window's own work).
void ShowBatchControls(bool) {}
VideoArea CurrentVideoArea() { return VideoArea{412.0, 309.0}; }
bool CameraConnected() { return false; }

// Yes to "是否沿用之前的速拍设置？": the stored frame size and JPG target go into the boxes.
void TakeOverStoredSettings() {
    const BatchFrameKeys keys = ReadBatchFrameKeys();
    SetWidthBoxText(keys.width);
    SetHeightBoxText(keys.height);
    if (BatchSettings.format == ".JPG") {
        if (NumberOfText(keys.jpgKb) > 1e-7) {
            SetJpgKbBoxText(keys.jpgKb);
        } else {
            WriteBatchJpgKbKey(CurrentOutputSizeTexts().jpgKb);
        }
    }
    if (BatchSettings.namingMode == 4) LoadExcelNamingWindow();
}

}  // namespace

void SwitchBatchMode(bool on) {
    if (!on) {
        BatchSession.batchModeOn = 0;
        ShowBatchControls(false);
        if (ExcelNaming.windowOpen == 1) CloseExcelNamingWindow();
        return;
    }
    BatchSession.batchModeOn = 1;
    if (BatchSettings.keepSettings == 1 && BatchSession.reuseAsked == 0) {
        const gui::Reply reply = gui::Dialogs().MessageBox(
            QStringLiteral("是否沿用之前的速拍设置？"), QStringLiteral("询问："), gui::Buttons::YesNo,
            gui::Icon::Question);
        if (reply == gui::Reply::Yes) {
            TakeOverStoredSettings();
        } else {
            LoadBatchSettingsWindow();
        }
    }
    if (BatchSettings.keepSettings == 1 && BatchSession.reuseAsked == 1) {
        const OutputSizeTexts boxes = CurrentOutputSizeTexts();
        WriteBatchFrameKeys(boxes.width, boxes.height, boxes.jpgKb);
    }
    BatchSession.reuseAsked = 1;
    const OutputSize out = CurrentOutputSize();
    const VideoArea video = CurrentVideoArea();
    CentrePreviewFrame(video.width, video.height, out.width, out.height);
    PlacePreviewFrame(out.width, out.height);
    ShowBatchControls(CameraConnected());
}

void OnBatchModeCheckToggled() {}
