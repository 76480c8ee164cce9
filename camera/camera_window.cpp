// CameraWindow. Until the window is built it is never open: these are only reached while
// CameraPreview.windowOpen is 1.
#include "camera/camera_window.h"

void OnMenuShoot() {}

VideoArea SizeCameraWindowForFrame(FrameSide, int32_t, int32_t) {
    return VideoArea{412.0, 309.0};  // the design size of the video area
}

void PlacePreviewFrame(int32_t, int32_t) {}

void SetPreviewFrameColour(const QColor&) {}

void SwitchCameraPreviewOff() {}

QImage CapturePreviewFrame(int32_t, int32_t) { return QImage(); }
