// Saving the framed region at its exact size.
#pragma once

/// Asks for a file name and writes exactly CaptureFrame.width x height pixels from inside the
/// frame in the format of the name's ending; a JPG is fitted to the target size.
void SaveFramedRegion();
/// SaveButton and 文件 → 头像另存为 both save the framed region.
void OnSaveButtonClick();
void OnMenuSaveHeadshotAs();
