#include "camera/camera_calls.h"

#include "camera/records.h"
#include "platform/text/text.h"
#include "workspace/records.h"

// The camera window is not built yet: the calls that touch its controls do nothing for now.
// They are only reached while CameraPreview.windowOpen is 1, which nothing sets yet.

VideoArea SizeCameraWindowForFrame(FrameSide changed) {
    return VideoArea{412.0, 309.0};  // the design size of the video area
}

void CentrePreviewFrame(double videoWidth, double videoHeight) {
    // The video area sits at (10, 16) in CameraGroup.
    const double left = videoWidth / 2.0 - CaptureFrame.width / 2.0 + 10.0;
    const double top = videoHeight / 2.0 - CaptureFrame.height / 2.0 + 16.0;
    CameraPreview.frameLeft = Int32OfNumber(left);
    CameraPreview.frameTop = Int32OfNumber(top);
}

void PlacePreviewFrame() {}

void SetPreviewFrameColour(const QColor& colour) {}

void SwitchCameraPreviewOff() {}
