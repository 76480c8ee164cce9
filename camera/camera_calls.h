// What the workspace asks of the camera side. This is the only camera header the workspace
// includes; everything here is safe to call whether CameraWindow is open or not.
#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>

// Which side of the output size has just changed.
enum class FrameSide { None, Width, Height };

/// Start-up: the camera's aspect is taken as 4:3 until measured, and the batch settings are
/// read from the settings file.
void StartCameraSide();
/// Start-up, for the removal of what killed runs left: the photo such a run left waiting for
/// its name (at `photoPath`) is moved into the save folder as SavePendingPhotoUnnamed does;
/// false when there is no save folder or it cannot take it (the photo then stays).
bool RescuePhotoOfEndedRun(const std::string& photoPath);
/// Shut-down: the live preview is switched off when CameraWindow is open, and a photo still
/// waiting for its name is moved into the save folder (SavePendingPhotoUnnamed).
void StopCameraSide();

/// 文件 → 拍摄 and the toolbar's camera button: opens CameraWindow, or activates it when it is
/// open already.
void OnMenuShoot();

/// The output size is now width x height (`changed` says which side moved; boxText is that
/// side's box text as typed). With CameraWindow open its video area is sized for the frame; in
/// batch mode the batch frame is centred on it again, and while the batch frame keys are live
/// the side's key is written.
void OnOutputSizeChanged(FrameSide changed, int32_t width, int32_t height,
                         std::string_view boxText);
/// The JPG target box now reads jpgKbText: written to the batch settings while that key is
/// live (CameraWindow open, batch mode on, keep-settings on, format ".JPG").
void OnJpgTargetChanged(std::string_view jpgKbText);
/// The frame colour changed: the batch frame over the live picture takes it.
void OnFrameColourChanged(const QColor& colour);
