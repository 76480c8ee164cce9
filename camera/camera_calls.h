// What the workspace asks of the camera window. Every call here is made only while
// CameraPreview.windowOpen is 1.
#pragma once

#include <QColor>

// Which side of the output size has just changed.
enum class FrameSide { None, Width, Height };

// The video area of the camera window, in pixels (whole numbers held as doubles).
struct VideoArea {
    double width = 0.0;
    double height = 0.0;
};

// Sizes CameraWindow so that its video area holds the output size (CaptureFrame.width by
// CaptureFrame.height plus a 30-pixel margin) at the camera's aspect, growing it to exactly
// that on the side that changed when the frame no longer fits; returns the video area used.
VideoArea SizeCameraWindowForFrame(FrameSide changed);

// Centres the batch frame on a video area of the given size (CameraPreview.frameLeft and
// frameTop); the caller then runs PlacePreviewFrame.
void CentrePreviewFrame(double videoWidth, double videoHeight);

// Moves the batch frame's capture panel and its four bars to CameraPreview.frameLeft /
// frameTop at the output size.
void PlacePreviewFrame();

// Gives the batch frame's four bars (left, right, top, bottom, in this order) the frame colour.
void SetPreviewFrameColour(const QColor& colour);

// Switches the camera window's live preview off.
void SwitchCameraPreviewOff();
