// The shoot button: a single snapshot into MainWindow, the batch shot, or a retry of the
// camera connection.
#pragma once

/// By the caption and batch mode: anything but "拍 照" reconnects; "拍 照" takes a batch shot
/// with batch mode on, else a single snapshot.
void OnShootButtonClick();
/// The live picture as VideoDevice shows it becomes MainWindow's picture (CameraPreview.
/// lastSnapshot holds its BMP bytes), and MainWindow comes in front as the active window. No
/// frame (the camera failed or went away): a "提示" box, and the current picture stays.
void TakeSingleSnapshot();
/// Connects the last installed driver again and shows the controls of the state found.
void ReconnectCamera();
