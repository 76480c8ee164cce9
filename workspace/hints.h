// Status-bar hints: moving the pointer over a control writes its hint.
#pragma once

/// The bare window area: the default hint; a release there ends a pen stroke.
void OnMainWindowHover(int x, int y, int modifiers);
void OnMainWindowMouseUp(int x, int y, int modifiers);
/// One hover handler per control of MainWindow.
void OnToolbarHover(int x, int y, int modifiers);
void OnHeadshotGroupHover(int x, int y, int modifiers);
void OnWidthLabelHover(int x, int y, int modifiers);
void OnWidthBoxHover(int x, int y, int modifiers);
void OnHeightLabelHover(int x, int y, int modifiers);
void OnHeightBoxHover(int x, int y, int modifiers);
void OnJpgSizeLabelHover(int x, int y, int modifiers);
void OnLessEqualBoxHover(int x, int y, int modifiers);
void OnJpgKbBoxHover(int x, int y, int modifiers);
void OnFrameColourLabelHover(int x, int y, int modifiers);
void OnFrameColourPickerHover(int x, int y, int modifiers);
void OnFrameUpButtonHover(int x, int y, int modifiers);
void OnFrameDownButtonHover(int x, int y, int modifiers);
void OnFrameLeftButtonHover(int x, int y, int modifiers);
void OnFrameRightButtonHover(int x, int y, int modifiers);
void OnSaveButtonHover(int x, int y, int modifiers);
void OnHScrollHover(int x, int y, int modifiers);
void OnVScrollHover(int x, int y, int modifiers);
void OnMainStatusBarHover(int x, int y, int modifiers);
