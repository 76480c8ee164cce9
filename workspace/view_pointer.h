// The pointer on the view: dragging the frame, pen strokes, the eyedropper, placing text.
#pragma once

/// Mouse handlers of ViewPanel, in its client pixels.
void OnViewPanelMouseMove(int x, int y, int modifiers);
void OnViewPanelMouseDown(int x, int y, int modifiers);
void OnViewPanelMouseUp(int x, int y, int modifiers);
/// A press on the view that ended away from it (released over another control, the window
/// deactivated, the view hidden): a stroke still held is committed, a drag simply ends.
void OnViewPanelPressLost();
/// Flattens what DisplayPanel shows into the picture: afterwards the zoom is 1.0.
void CommitDisplayToPicture();
/// Ends a pen stroke in progress and commits it into the picture.
void EndPenStroke();
