// CameraWindow's layout and its batch frame, as the camera side's own routines use them.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

#include "camera/camera_calls.h"

// The video area of the camera window, in pixels (whole numbers held as doubles).
struct VideoArea {
    double width = 0.0;
    double height = 0.0;
};

/// Sizes CameraWindow so that its video area holds the output size (frameWidth by frameHeight
/// plus a 30-pixel margin) at the camera's aspect, growing it to exactly that on the side that
/// changed when the frame no longer fits; returns the video area used.
VideoArea SizeCameraWindowForFrame(FrameSide changed, int32_t frameWidth, int32_t frameHeight);

/// Centres a batch frame of frameWidth x frameHeight on a video area of the given size
/// (CameraPreview.frameLeft and frameTop); the caller then runs PlacePreviewFrame.
void CentrePreviewFrame(double videoWidth, double videoHeight, int32_t frameWidth,
                        int32_t frameHeight);

/// Moves the batch frame's capture panel and its four bars to CameraPreview.frameLeft /
/// frameTop at frameWidth x frameHeight.
void PlacePreviewFrame(int32_t frameWidth, int32_t frameHeight);

/// Gives the batch frame's four bars (left, right, top, bottom, in this order) the colour.
void SetPreviewFrameColour(const QColor& colour);

/// Switches the camera window's live preview off.
void SwitchCameraPreviewOff();

/// The live picture inside the batch frame (PreviewCapturePanel's rectangle) exactly as the
/// video control shows it, width x height pixels, rendered from the current frame (never read
/// from the screen). A null image when no frame is there.
QImage CapturePreviewFrame(int32_t width, int32_t height);
