// The pointer of ViewPanel as state: the frame's size-all pointer, the I-beam and the two tool
// cursors drawn for the program (forms/pen.cur, forms/eyedropper.cur).
#pragma once

class QWidget;

enum class ToolPointer { Default, SizeAll, IBeam, Pen, Eyedropper };

/// Gives ViewPanel that pointer.
void SetViewPointer(ToolPointer pointer);
/// The pointer ViewPanel has now.
ToolPointer ViewPointer();
/// Gives a control the eyedropper cursor (the palette picture).
void SetEyedropperPointer(QWidget* control);
