// Status-bar hints: moving the pointer over a control writes its hint.
#pragma once

// Each hover handler writes its control's hint into MainStatusBar; those over the controls
// outside the view and its scroll bars, frame buttons and size boxes also end a pen stroke
// held over them (EndPenStroke), so that the stroke is committed.

/// The bare window area ends a pen stroke; a release there marks a drag or stroke as no longer
/// held, committing nothing.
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
/// EditToolWindow: its bare area and each of its controls.
void OnEditToolWindowHover(int x, int y, int modifiers);
void OnToolsGroupHover(int x, int y, int modifiers);
void OnPenCheckHover(int x, int y, int modifiers);
void OnTextCheckHover(int x, int y, int modifiers);
void OnEyedropperCheckHover(int x, int y, int modifiers);
void OnLineWidthGroupHover(int x, int y, int modifiers);
void OnLineWidthSampleHover(int x, int y, int modifiers);
void OnLineWidthBoxHover(int x, int y, int modifiers);
void OnColourGroupHover(int x, int y, int modifiers);
void OnPenColourPickerHover(int x, int y, int modifiers);
void OnPalettePictureHover(int x, int y, int modifiers);
