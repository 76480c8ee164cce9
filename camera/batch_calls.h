// What CameraWindow asks of batch shooting: the shot, the batch-mode check box and the
// settings window.
#pragma once

/// 拍照按钮 clicked with batch mode on and the camera connected: one batch shot into the save
/// folder, named by the naming mode.
void TakeBatchShot();
/// 批量速拍选择框 toggled by the user: batch mode on or off.
void OnBatchModeCheckToggled();
/// 速拍设置按钮 clicked: BatchSettingsWindow, modal, no owner.
void OnBatchSettingsButtonClick();
