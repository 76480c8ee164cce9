// The pointer on the view: dragging the frame, pen strokes, the eyedropper, placing text.
#pragma once

/// Mouse handlers of ViewPanel, in its client pixels.
void OnViewPanelMouseMove(int x, int y, int modifiers);
void OnViewPanelMouseDown(int x, int y, int modifiers);
void OnViewPanelMouseUp(int x, int y, int modifiers);
/// Flattens what DisplayPanel shows into the picture: afterwards the zoom is 1.0.
void CommitDisplayToPicture();
/// Ends a pen stroke in progress and commits it into the picture.
void EndPenStroke();
