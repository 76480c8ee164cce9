// Status-bar hints: the control under the pointer writes its hint; leaving the view onto most
// controls with the button held ends a pen stroke.
#include "workspace/hints.h"

#include <QString>

#include "platform/gui/status_bar.h"
#include "workspace/main_window.h"
#include "workspace/records.h"
#include "workspace/view_pointer.h"

namespace {

// ClearUnlessDefault compares the status bar with this text character for character, so the same
// prompt worded differently elsewhere would be cleared like an ordinary hint.
const char* const kDefaultHint = "您可以打开一图片文件或通过拍照来采集头像";

void Hint(const char* text) { Main().状态条1->SetPartText(0, QString::fromUtf8(text)); }

// Clears the hint unless it is still the default one.
void ClearUnlessDefault() {
    // With "上移采集框" showing, the texts differ and the part is emptied. Once another hint has
    // replaced the default, no handler here brings it back.
    if (Main().状态条1->PartText(0) != QString::fromUtf8(kDefaultHint)) Hint("");
}

// A control that also ends a pen stroke left running onto it.
void HintEndingStroke(const char* text) {
    Hint(text);
    // Reached on every pointer move over the control, so EndPenStroke has to cope with no stroke
    // running.
    EndPenStroke();
}

}  // namespace

// The position and modifiers go unused: the text depends on the control alone and is rewritten on
// each move.
void OnFrameUpButtonHover(int, int, int) { Hint("上移采集框"); }
void OnFrameDownButtonHover(int, int, int) { Hint("下移采集框"); }
void OnFrameLeftButtonHover(int, int, int) { Hint("左移采集框"); }
void OnFrameRightButtonHover(int, int, int) { Hint("右移采集框"); }
void OnFrameColourLabelHover(int, int, int) { Hint("采集框颜色不会影响输出图片颜色"); }
void OnFrameColourPickerHover(int, int, int) { Hint("采集框颜色不会影响输出图片颜色"); }
void OnWidthBoxHover(int, int, int) { Hint("设置输出图片宽度"); }
void OnWidthLabelHover(int, int, int) { Hint("设置输出图片宽度"); }
void OnHeightBoxHover(int, int, int) { Hint("设置输出图片高度"); }
void OnHeightLabelHover(int, int, int) { Hint("设置输出图片高度"); }
void OnJpgSizeLabelHover(int, int, int) { Hint("预设JPG图片输出体积"); }
void OnLessEqualBoxHover(int, int, int) { Hint("预设JPG图片输出体积"); }
void OnJpgKbBoxHover(int, int, int) { Hint("预设JPG图片输出体积"); }
void OnVScrollHover(int, int, int) { Hint("上下移动图片"); }
void OnHScrollHover(int, int, int) { Hint("左右移动图片"); }
void OnSaveButtonHover(int, int, int) { Hint("保存采集框内图片"); }

// The empty text wipes even the default hint, which the toolbar and status bar handlers spare.
void OnHeadshotGroupHover(int, int, int) { HintEndingStroke(""); }

void OnToolbarHover(int, int, int) {
    // Without a picture the last hint stays on show and EndPenStroke is not called.
    if (PictureView.hasPicture != 1) return;
    ClearUnlessDefault();
    EndPenStroke();
}

void OnMainStatusBarHover(int, int, int) {
    ClearUnlessDefault();
    EndPenStroke();
}

// Leaves the hint alone, so "保存采集框内图片" stays after the pointer slips off the save button.
void OnMainWindowHover(int, int, int) { EndPenStroke(); }

void OnEditToolWindowHover(int, int, int) { HintEndingStroke(""); }

void OnEyedropperCheckHover(int, int, int) { HintEndingStroke("吸取颜色"); }

void OnPenCheckHover(int, int, int) { HintEndingStroke("画笔工具"); }

void OnTextCheckHover(int, int, int) { HintEndingStroke("文字工具，右击文字工具按钮可设置字体。"); }

void OnLineWidthBoxHover(int, int, int) { HintEndingStroke("设置画笔粗细"); }

void OnPalettePictureHover(int, int, int) { HintEndingStroke("选取画笔文字颜色"); }

void OnPenColourPickerHover(int, int, int) { HintEndingStroke("设置画笔文字颜色"); }

// These four write no text: moving from the line width box to its sample keeps "设置画笔粗细".
void OnLineWidthSampleHover(int, int, int) { EndPenStroke(); }
void OnToolsGroupHover(int, int, int) { EndPenStroke(); }
void OnLineWidthGroupHover(int, int, int) { EndPenStroke(); }
void OnColourGroupHover(int, int, int) { EndPenStroke(); }

// LeftUp in WireEvents filters the button, so releasing the right one leaves the flag set.
void OnMainWindowMouseUp(int, int, int) { PictureView.leftButtonHeld = 0; }
