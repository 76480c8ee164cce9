/*
 * Switches batch shooting on and off in the camera window. The check box handler hands its state
 * to SwitchBatchMode, which keeps the BatchSession flags and, on switching on, first settles the
 * output size and then places the preview frame from it. The size comes from the text boxes, which
 * the stored keys may have filled a moment earlier, so the question has to come before the frame
 * is placed.
 */
#include "camera/batch_mode.h"

#include <QString>

#include "camera/batch_calls.h"
#include "camera/batch_settings_file.h"
#include "camera/batch_settings_window.h"
#include "camera/camera_window.h"
#include "camera/excel_calls.h"
#include "camera/records.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/workspace_calls.h"

namespace {

// The batch frame's four bars, 速拍设置 and the arrow pad.
void ShowBatchControls(bool shown) {
    CameraWindowUi& ui = Camera();
    for (QWidget* w :
         {static_cast<QWidget*>(ui.上标签), static_cast<QWidget*>(ui.下标签),
          static_cast<QWidget*>(ui.左标签), static_cast<QWidget*>(ui.右标签),
          static_cast<QWidget*>(ui.速拍设置按钮), static_cast<QWidget*>(ui.拍图上移按钮),
          static_cast<QWidget*>(ui.拍图下移按钮), static_cast<QWidget*>(ui.拍图左移按钮),
          static_cast<QWidget*>(ui.拍图右移按钮)}) {
        w->setVisible(shown);
    }
}

VideoArea CurrentVideoArea() {
    QWidget* video = Camera().视频设备1;
    return VideoArea{static_cast<double>(gui::Width(video)),
                     static_cast<double>(gui::Height(video))};
}

// The connection state is read from the button's caption, so whatever sets that caption must use
// exactly kCaptionConnected.
bool CameraConnected() { return Camera().拍照按钮->text() == QString::fromUtf8(kCaptionConnected); }

// Yes to "是否沿用之前的速拍设置？": the stored frame size and JPG target go into the boxes.
void TakeOverStoredSettings() {
    const BatchFrameKeys keys = ReadBatchFrameKeys();
    SetWidthBoxText(keys.width);
    SetHeightBoxText(keys.height);
    if (BatchSettings.format == ".JPG") {
        // A stored target no larger than the tolerance counts as none: the box keeps its value,
        // and that value is stored instead.
        if (NumberOfText(keys.jpgKb) > kNumberTolerance) {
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
    // reuseAsked is set further down even when keepSettings is off, so turning keepSettings on
    // later in the run brings no question.
    if (BatchSettings.keepSettings == 1 && BatchSession.reuseAsked == 0) {
        const gui::Reply reply = gui::Dialogs().MessageBox(
            QStringLiteral("是否沿用之前的速拍设置？"), QStringLiteral("询问："),
            gui::Buttons::YesNo, gui::Icon::Question);
        if (reply == gui::Reply::Yes) {
            TakeOverStoredSettings();
        } else {
            LoadBatchSettingsWindow();
        }
    }
    // This function sets reuseAsked only after this block, so a first switching-on does not itself
    // cause the keys to be overwritten here.
    if (BatchSettings.keepSettings == 1 && BatchSession.reuseAsked == 1) {
        const OutputSizeTexts boxes = CurrentOutputSizeTexts();
        WriteBatchFrameKeys(boxes.width, boxes.height, boxes.jpgKb);
    }
    BatchSession.reuseAsked = 1;
    // Read only now, since a Yes above may have changed the boxes.
    const OutputSize out = CurrentOutputSize();
    const VideoArea video = CurrentVideoArea();
    CentrePreviewFrame(video.width, video.height, out.width, out.height);
    PlacePreviewFrame(out.width, out.height);
    // Without a connected camera the mode is on but its controls stay hidden.
    ShowBatchControls(CameraConnected());
}

void OnBatchModeCheckToggled() { SwitchBatchMode(Camera().批量速拍选择框->isChecked()); }
