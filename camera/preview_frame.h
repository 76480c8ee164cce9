// The batch frame over the live picture: its bars, its arrow pad and its drag with the mouse.
// (PlacePreviewFrame, CentrePreviewFrame, SetPreviewFrameColour and CapturePreviewFrame are
// declared in camera/camera_window.h.)
#pragma once

/// One pixel up / down / left / right, then the hold repeat starts (5 ms timer).
void OnPreviewUpButtonMouseDown();
void OnPreviewDownButtonMouseDown();
void OnPreviewLeftButtonMouseDown();
void OnPreviewRightButtonMouseDown();
/// The hold ends: flag and ticks back to 0, timer stopped.
void OnPreviewUpButtonMouseUp();
void OnPreviewDownButtonMouseUp();
void OnPreviewLeftButtonMouseUp();
void OnPreviewRightButtonMouseUp();
/// From the tenth tick on, one pixel per tick in the first held direction (up, down, left,
/// right); no bound.
void OnPreviewMoveTimerTick();
/// Stops the arrow pad's repeat; CameraWindow is closing and still exists.
void StopPreviewArrows();

/// A left press on a bar (cursor at screen x, y): BeginPreviewFrameDrag.
void OnPreviewTopLineMouseDown(int screenX, int screenY);
void OnPreviewLeftLineMouseDown(int screenX, int screenY);
void OnPreviewBottomLineMouseDown(int screenX, int screenY);
void OnPreviewRightLineMouseDown(int screenX, int screenY);
/// Remembers the cursor and the frame and starts following every mouse event of the program
/// (a grab of the pointer stands in for a low-level hook) until the next left release.
void BeginPreviewFrameDrag(int screenX, int screenY);
// What a tracked mouse event is.
enum class DragEvent { Move, LeftRelease, Other };
/// A move puts the frame at the cursor's offset, clamped inside the video area in the order
/// left, right, top, bottom; a left release anywhere ends the drag. Never swallows the event.
void TrackPreviewFrameDrag(DragEvent event, int screenX, int screenY);
/// Ends a drag in progress without touching any control (the window is closing).
void EndPreviewFrameDrag();
