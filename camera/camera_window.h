// CameraWindow: built from forms/CameraWindow.ui, its controls reached by their layout names
// (Camera().视频设备1) while CameraPreview.windowOpen is 1. Routine names use each control's
// English form:
//
//   摄像分组框 CameraGroup       视频设备1 VideoDevice        标签1 NoCameraLabel
//   标签2 NoCameraHintLabel      拍图画板 PreviewCapturePanel
//   上标签 PreviewTopLine        下标签 PreviewBottomLine     左标签 PreviewLeftLine
//   右标签 PreviewRightLine      设备参数按钮 DeviceSettingsButton
//   视频格式按钮 VideoFormatButton  速拍设置按钮 BatchSettingsButton
//   拍图上移按钮 PreviewUpButton  拍图左移按钮 PreviewLeftButton
//   拍图右移按钮 PreviewRightButton  拍图下移按钮 PreviewDownButton
//   拍照按钮 ShootButton         批量速拍选择框 BatchModeCheck  拍图时钟 PreviewMoveTimer
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

#include "camera/camera_calls.h"
#include "platform/gui/form_window.h"
#include "platform/gui/timer.h"
#include "ui_CameraWindow.h"

class CameraWindow : public gui::FormWindow {
public:
    CameraWindow();
};

// The window's controls, the window itself and its timer.
struct CameraWindowUi : Ui_CameraWindow {
    CameraWindow* window = nullptr;
    gui::Timer* 拍图时钟 = nullptr;  // PreviewMoveTimer
};

// Valid while CameraPreview.windowOpen is 1 and CameraWindowLoaded().
CameraWindowUi& Camera();
// CameraWindow exists and has not been closed.
bool CameraWindowLoaded();

// Builds CameraWindow (no owner, not modal), wires its events, runs the created handler, then
// the moved and resized events, and shows it. While it is open this only activates it.
CameraWindow* LoadCameraWindow();

// The shoot button's caption as the camera's state: connected, or waiting for a retry.
inline constexpr const char* kCaptionConnected = "拍 照";
inline constexpr const char* kCaptionRetry = "重 试";

/// Sizes and places the window, connects the last installed driver, shows the controls of the
/// state found, starts the preview and measures the video's aspect.
void OnCameraWindowCreated();
/// Keeps the video's aspect (the side that changed more decides) and lays out the controls.
void OnCameraWindowResized();
/// Closes ExcelNamingWindow, clears the flags, ends a drag of the batch frame, stops the
/// preview and releases the driver.
void OnCameraWindowDestroy();
/// The driver's own settings (brightness, contrast …), live; nothing without any.
void OnDeviceSettingsButtonClick();
/// The driver's video formats, then MeasureVideoAspect whatever the user did.
void OnVideoFormatButtonClick();
/// A key on ShootButton: every key passes on unchanged.
bool OnShootButtonKeyDown(int key, int modifiers);
/// The size of the current frame gives CameraPreview.videoAspect; a change lays the window out
/// again at its width.
void MeasureVideoAspect();
/// Asks VideoDevice for the last installed driver; true when the device is connected now.
bool ConnectLastDriver();
/// The camera stopped delivering (VideoDevice::Stopped): the no-camera state and "重 试".
void OnCameraStopped();
/// The controls of the state found: connected (video, dialog buttons, batch-mode box, the
/// batch controls while batch mode is on, preview at 60 ms) or the no-camera labels and "重 试".
void ShowConnectionState(bool connected);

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
