// Fonts of the window layouts. "宋体" (and "新宋体", "SimSun", "NSimSun") are substituted by the
// installed CJK font (Noto Serif/Sans CJK SC, or AR PL UMing); sizes in pixels are kept exact.
#pragma once

#include <QFont>
#include <QString>

namespace gui {

// Registers the substitutions and sets the application's default GUI font. Call once after the
// QApplication exists; calling again does nothing.
void RegisterFontSubstitutions();
// The family that stands for "宋体" on this system (empty when no CJK font is installed).
QString CjkFamily();
// A font of the given face and height in pixels; weight 700 when bold.
QFont LayoutFont(const QString& face, int pixelSize, bool bold = false);
// The default GUI font (12 pixels of the CJK family).
QFont DefaultGuiFont();

}  // namespace gui
