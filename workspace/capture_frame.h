// The capture frame on the view: its outline, CapturePanel over it, and the four arrow buttons
// that move it (click or press and hold).
#pragma once

// Watches the four arrow buttons of MainWindow for what ends a hold without a release (the
// window deactivated, the mouse grab lost, the button hidden or disabled). The second click of
// a double click never reaches the press handlers: it arrives as a double click, which the
// buttons do not bind. Called once when the buttons are wired, after their press and release
// hooks.
void WatchFrameArrowButtons();

/// Four one-pixel lines through (left-1, top-1) and (left+width+1, top+height+1).
void DrawCaptureFrame();
/// Moves CapturePanel over the frame at the output size.
void PlaceCapturePanel();
/// Arrow buttons: a press moves the frame one pixel and starts the hold; false swallows it.
bool OnFrameUpButtonMouseDown(int x, int y, int modifiers);
bool OnFrameDownButtonMouseDown(int x, int y, int modifiers);
bool OnFrameLeftButtonMouseDown(int x, int y, int modifiers);
bool OnFrameRightButtonMouseDown(int x, int y, int modifiers);
/// A release ends the hold and gives the view the focus.
void OnFrameUpButtonMouseUp(int x, int y, int modifiers);
void OnFrameDownButtonMouseUp(int x, int y, int modifiers);
void OnFrameLeftButtonMouseUp(int x, int y, int modifiers);
void OnFrameRightButtonMouseUp(int x, int y, int modifiers);
/// FrameMoveTimer: from the tenth tick on, a held button moves the frame each tick.
void OnFrameMoveTimerTick();
