/*
 * Passes start-up, shut-down and changes of size, JPG target and colour from the workspace on to
 * the camera window and the batch settings file. A size change goes through in stages: window,
 * then batch frame, then settings key, and the first condition that fails ends it there. The
 * conditions come from CameraPreview and BatchSession, which the camera window's own code shares.
 */
#include "camera/camera_calls.h"

#include "camera/batch_settings_file.h"
#include "camera/camera_window.h"
#include "camera/photo_name_dialog.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

void StartCameraSide() {
    // Must be non-zero before a window is sized, because SizeCameraWindowForFrame divides by it.
    CameraPreview.videoAspect = 0.75;
    ReadBatchSettings();
}

bool RescuePhotoOfEndedRun(const std::string& photoPath) {
    return !RescueUnnamedPhoto(photoPath, false).empty();
}

void StopCameraSide() {
    if (CameraPreview.windowOpen == 1) SwitchCameraPreviewOff();
    // A photo still waiting for its name is not lost with the temporary folder.
    SavePendingPhotoUnnamed();
}

void OnOutputSizeChanged(FrameSide changed, int32_t width, int32_t height,
                         std::string_view boxText) {
    if (CameraPreview.windowOpen != 1) return;
    const VideoArea area = SizeCameraWindowForFrame(changed, width, height);
    if (BatchSession.batchModeOn != 1) return;
    CentrePreviewFrame(area.width, area.height, width, height);
    PlacePreviewFrame(width, height);
    if (!BatchFrameKeysAreLive()) return;
    if (changed == FrameSide::Width) {
        WriteBatchWidthKey(boxText);
    } else if (changed == FrameSide::Height) {
        WriteBatchHeightKey(boxText);
    }
}

void OnJpgTargetChanged(std::string_view jpgKbText) {
    if (BatchJpgKbKeyIsLive()) WriteBatchJpgKbKey(jpgKbText);
}

void OnFrameColourChanged(const QColor& colour) {
    if (CameraPreview.windowOpen == 1) SetPreviewFrameColour(colour);
}
