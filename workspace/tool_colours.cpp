// The tool colour and the pen width, chosen in EditToolWindow.
#include "workspace/tool_colours.h"

#include <QPalette>
#include <algorithm>

#include "platform/gui/colour_picker.h"
#include "platform/gui/geometry.h"
#include "platform/gui/screen_pixel.h"
#include "platform/text/text.h"
#include "workspace/edit_tool_window.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace {

// Keeps one tool colour and one line width in step across the controls that show or use them. The
// colour comes from the picker, the palette picture or a caller such as the font dialog, and
// SpreadToolColour hands it to the display panel, the text box and the sample bar. The width lives
// only as text in its edit box and is parsed again at each use.
constexpr uint32_t kMiddleGrey = 0x808080;
constexpr int kMinSpinWidth = 1;
constexpr int kMaxSpinWidth = 20;

void SetRole(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

}  // namespace

uint32_t InvertColour(uint32_t c) {
    // The lowest byte is red: 0x0000FF gives red 0, green 255, blue 255, which is 0xFFFF00. Bits
    // above the lower 24 are dropped.
    const uint32_t r = 255 - (c & 0xFF), g = 255 - ((c >> 8) & 0xFF), b = 255 - ((c >> 16) & 0xFF);
    return r + g * 256 + b * 65536;
}

void SpreadToolColour(const QColor& colour) {
    MainWindowUi& ui = Main();
    // Rebuilding the colour from its RGB value drops transparency, so every control gets it
    // opaque.
    const QColor c(colour.rgb());
    ui.显图画板->setTextColour(c);
    SetRole(ui.文字输入编辑框, QPalette::Text, c);
    // The sample's outline and fill are both the colour: the whole bar shows it.
    SetRole(Tools().画笔粗细外形框, QPalette::Window, c);
    const uint32_t ref = gui::ColourRefOf(c);
    // Middle grey inverts to 0x7F7F7F, almost itself, and typed text would vanish against it;
    // white is used instead.
    const uint32_t back = ref == kMiddleGrey ? 0xFFFFFF : InvertColour(ref);
    SetRole(ui.文字输入编辑框, QPalette::Base, gui::ColourOfRef(back));
}

void ApplyToolColour() { SpreadToolColour(Tools().颜色选择器1->Colour()); }

void OnPenColourPickerChanged() {
    ApplyToolColour();
    QWidget* box = Main().文字输入编辑框;
    if (!box->isHidden()) gui::Focus(box);
    if (EditTools.penOn == 1) RefreshViewPanel();
}

void OnPalettePictureMouseDown(int, int, int) {
    Tools().颜色选择器1->SetColour(gui::ScreenPixelUnderPointer());
    OnPenColourPickerChanged();
}

void OnLineWidthBoxChanged() {
    gui::SetHeight(Tools().画笔粗细外形框, Int32OfText(Tools().线宽编辑框->text().toStdString()));
    if (EditTools.penOn == 1) RefreshViewPanel();
}

void StepLineWidth(int step) {
    gui::EditBox* box = Tools().线宽编辑框;
    const int now = Int32OfText(box->text().toStdString());
    // The sum is made in 64 bits so that an extreme number in the box cannot overflow; 20 stepped
    // by 1 stays 20.
    const int next =
        std::clamp(static_cast<int>(std::clamp<int64_t>(int64_t(now) + step, INT32_MIN, INT32_MAX)),
                   kMinSpinWidth, kMaxSpinWidth);
    // Comparing the text as well lets a box whose text is not the plain number be rewritten even
    // when its value stays the same.
    if (next == now && box->text() == QString::number(now)) return;
    box->SetTextFromCode(QString::number(next));
}

double PenWidth() { return NumberOfText(Tools().线宽编辑框->text().toStdString()); }
