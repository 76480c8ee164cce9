// The tool colour shared by the pen and the text tool, and the pen width.
#pragma once

#include <QColor>
#include <cstdint>

/// The colour whose red, green and blue are 255 minus the given one's (0x00BBGGRR values).
uint32_t InvertColour(uint32_t colour);
/// Spreads the colour of PenColourPicker to the text colours, the text box and the sample.
void ApplyToolColour();
/// The same spreading for a given colour (the font dialog's).
void SpreadToolColour(const QColor& colour);
/// PenColourPicker picked a colour.
void OnPenColourPickerChanged();
/// A left press on the palette takes the screen colour under the pointer.
void OnPalettePictureMouseDown(int x, int y, int modifiers);
/// LineWidthBox changed: the sample bar is as high as the width.
void OnLineWidthBoxChanged();
/// The spin arrows of LineWidthBox step the width by one within 1 to 20.
void StepLineWidth(int step);
/// The pen width: the number in LineWidthBox (0 for a text that is no number).
double PenWidth();
