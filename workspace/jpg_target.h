// The JPG target size: JpgKbBox and the two boxes beside it.
#pragma once

/// JpgKbBox changed: CaptureFrame.jpgTargetBytes = its number x 1024; writes the batch JPG key
/// while that key is live.
void OnJpgKbBoxChanged();
/// JpgSizeBox's spin arrows step JpgKbBox; below 1 it becomes "500".
void OnJpgSizeBoxSpin(int step);
/// JpgSizeBox and LessEqualBox pass the focus on to JpgKbBox.
void OnJpgSizeBoxFocus();
void OnLessEqualBoxFocus();
