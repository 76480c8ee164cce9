// The pointer on the view: with no tool on it drags the capture frame, with the pen it draws
// on DisplayPanel (committed into the picture when the stroke ends), with the eyedropper it
// takes the screen colour, with the text tool it places the text box.
#include "workspace/view_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/gui/colour_picker.h"
#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"
#include "platform/gui/screen_pixel.h"
#include "platform/text/text.h"
#include "workspace/capture_frame.h"
#include "workspace/edit_tool_window.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/text_tool.h"
#include "workspace/tool_colours.h"
#include "workspace/tool_pointers.h"

namespace {

// Turns mouse events on the view into frame drags, pen strokes, colour picks or text placement,
// depending on the tool flags and the current pointer. A press sets leftButtonHeld for a stroke or
// a drag, moves advance lastMouseX and lastMouseY, and release or a lost press clears the flag.
// Pen and text marks go to the display panel first, and CommitDisplayToPicture then carries them
// through the back buffer into the picture. Hover circles and the frame stay out of that path.
const char* const kViewHint = "滚动鼠标滚轮可缩放图片";

// A number of pixels from a width, kept where coordinates can go.
int Saturated(double v) {
    // Only NaN differs from itself; clamp would let it through, and casting it to int is
    // undefined.
    if (!(v == v)) return 0;
    return static_cast<int>(
        std::clamp(v, double(gui::kMinCoordinate), double(gui::kMaxCoordinate)));
}

int32_t SaturatedSum(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// The box of the pen-size circle and of the dot, w pixels across around (x, y).
void PenBox(int x, int y, int& left, int& top, int& right, int& bottom) {
    const double w = PenWidth();
    // Width 5 gives g = 2 and an odd extra pixel, so the box runs from x - 2 to x + 3; width 4
    // runs from x - 2 to x + 2.
    const int g = Saturated(std::floor(w / 2));
    const bool odd = std::fabs(std::fmod(w, 2.0)) > kNumberTolerance;
    left = Saturated(double(x) - g);
    top = Saturated(double(y) - g);
    right = Saturated(double(x) + g + (odd ? 1 : 0));
    bottom = Saturated(double(y) + g + (odd ? 1 : 0));
}

bool PenDrawsShapes() { return std::fabs(PenWidth() - 1) > kNumberTolerance; }

QColor ToolColour() { return Tools().颜色选择器1->Colour(); }

bool OverFrame(int x, int y) {
    // 64-bit edges keep left + width from overflowing. The hit area reaches past the frame: left
    // 100 and width 200 accept x from 99 to 301.
    const int64_t l = CaptureFrame.left, t = CaptureFrame.top;
    return l - 1 <= x && x <= l + CaptureFrame.width + 1 && t - 1 <= y &&
           y <= t + CaptureFrame.height + 1;
}

void ShowViewHint() {
    MainWindowUi& ui = Main();
    // While the text box is shown the status part stays as the mouse-up handler left it, empty.
    if (!ui.文字输入编辑框->isHidden()) return;
    const QString hint = QString::fromUtf8(kViewHint);
    if (ui.状态条1->PartText(0) != hint) ui.状态条1->SetPartText(0, hint);
}

}  // namespace

void OnViewPanelMouseMove(int x, int y, int) {
    if (PictureView.hasPicture == 0) return;
    MainWindowUi& ui = Main();
    if (PictureView.leftButtonHeld == 1) {
        if (EditTools.penOn == 1) {
            gui::DrawingPanel* display = ui.显图画板;
            display->setPenWidth(Saturated(std::trunc(PenWidth())));
            display->setPenColour(ToolColour());
            // Each segment starts where the last one ended, so the last position must move on
            // after drawing or the stroke would fan out from its first point.
            display->Line(PictureView.lastMouseX, PictureView.lastMouseY, x, y);
            PictureView.lastMouseX = x;
            PictureView.lastMouseY = y;
            RefreshViewPanel();
        } else if (ViewPointer() == ToolPointer::SizeAll) {
            CaptureFrame.left =
                SaturatedSum(CaptureFrame.left, int64_t(x) - PictureView.lastMouseX);
            CaptureFrame.top = SaturatedSum(CaptureFrame.top, int64_t(y) - PictureView.lastMouseY);
            PictureView.lastMouseX = x;
            PictureView.lastMouseY = y;
            // The fresh copy wipes the frame's old outline from the view, so it has to come before
            // the frame is drawn at its new place.
            ui.可视画板->CopyFrom(*ui.显图画板, 0, 0, 0, 0);
            PlaceCapturePanel();
            DrawCaptureFrame();
        }
    } else if (EditTools.eyedropperOn == 1 || EditTools.textOn == 1) {
        // Nothing follows the pointer.
    } else if (EditTools.penOn == 1) {
        // The refresh removes the circle of the previous move. The new one is drawn on the view
        // only, so a commit, which copies from the display panel, cannot pick it up.
        RefreshViewPanel();
        gui::DrawingPanel* view = ui.可视画板;
        view->setPenWidth(0);
        view->setPenColour(ToolColour());
        view->setHollowBrush(true);
        if (PenDrawsShapes()) {
            int l, t, r, b;
            PenBox(x, y, l, t, r, b);
            view->Ellipse(l, t, r, b);
        }
    } else {
        // This choice also decides the next press: with no tool on, OnViewPanelMouseDown starts a
        // drag only under the size-all pointer.
        SetViewPointer(OverFrame(x, y) ? ToolPointer::SizeAll : ToolPointer::Default);
    }
    ShowViewHint();
}

void OnViewPanelMouseDown(int x, int y, int) {
    MainWindowUi& ui = Main();
    gui::Focus(ui.可视画板);
    // Focus is taken before this check so that the view's keys, such as Ctrl+V, work while there
    // is still no picture.
    if (PictureView.hasPicture == 0) return;
    if (EditTools.eyedropperOn == 1) {
        SetViewPointer(ToolPointer::Eyedropper);
        Tools().颜色选择器1->SetColour(gui::ScreenPixelUnderPointer());
        ApplyToolColour();
    } else if (EditTools.textOn == 1) {
        SetViewPointer(ToolPointer::IBeam);
    } else if (EditTools.penOn == 1) {
        PictureView.leftButtonHeld = 1;
        gui::DrawingPanel* display = ui.显图画板;
        display->setPenWidth(0);
        display->setPenColour(ToolColour());
        display->setBrushColour(ToolColour());
        // The dot lets a click without movement leave a mark, and rounds the start of a wide
        // stroke. Width 1 draws none.
        if (PenDrawsShapes()) {
            int l, t, r, b;
            PenBox(x, y, l, t, r, b);
            display->Ellipse(l, t, r, b);
        }
        PictureView.lastMouseX = x;
        PictureView.lastMouseY = y;
        RefreshViewPanel();
    } else if (ViewPointer() == ToolPointer::SizeAll) {
        PictureView.leftButtonHeld = 1;
        PictureView.lastMouseX = x;
        PictureView.lastMouseY = y;
    }
}

void OnViewPanelMouseUp(int x, int y, int) {
    if (PictureView.hasPicture == 0) return;
    if (PictureView.leftButtonHeld == 1) {
        // With the flag cleared first, a following OnViewPanelPressLost or EndPenStroke finds no
        // stroke to commit a second time.
        PictureView.leftButtonHeld = 0;
        if (EditTools.penOn == 1) CommitDisplayToPicture();
    }
    if (EditTools.textOn == 1) {
        MainWindowUi& ui = Main();
        gui::EditBox* box = ui.文字输入编辑框;
        if (!box->isHidden()) {
            // The old line is drawn at the box's present position, so this has to happen before
            // the box is emptied and moved to the click.
            WriteTextBoxOnDisplay();
            CommitDisplayToPicture();
        }
        box->SetTextFromCode(QString());
        // With a line height of 12, a click at y = 100 puts the box at 92, and its text is later
        // drawn 3 lower, at 95.
        gui::Move(box, x, Saturated(double(y) - EditTools.lineHeight + 4));
        box->show();
        gui::Focus(box);
        ui.状态条1->SetPartText(0, QString());
    }
}

void OnViewPanelPressLost() {
    // Unlike EndPenStroke, this also ends a frame drag; there it just clears the flag, as nothing
    // was drawn.
    if (PictureView.leftButtonHeld != 1) return;
    PictureView.leftButtonHeld = 0;
    if (EditTools.penOn == 1) CommitDisplayToPicture();
}

void CommitDisplayToPicture() {
    MainWindowUi& ui = Main();
    gui::DrawingPanel* back = ui.后台画板;
    // The picture is let go before the copy: at zoom 1 the back buffer shares its pixels, and
    // writing into a shared back buffer would first duplicate the whole picture to keep intact
    // the one being replaced. Let go, the back buffer alone holds them and takes the visible
    // part in place.
    PictureView.pictureHandle = QImage();
    back->CopyFrom(*ui.显图画板, PictureView.displayX, PictureView.displayY, PictureView.sourceX,
                   PictureView.sourceY, PictureView.visibleWidth, PictureView.visibleHeight);
    // The whole back buffer, at its own size, becomes the picture (the bitmap is taken as it
    // is rather than through an encoded copy: the pixels are the same).
    PictureView.pictureHandle = std::as_const(*back).Bitmap().convertToFormat(QImage::Format_RGB32);
    if (PictureView.pictureHandle.isNull()) PictureView.pictureHandle = QImage();
    PictureView.zoom = 1.0;
    RebuildView();
}

void EndPenStroke() {
    if (EditTools.penOn == 1 && PictureView.leftButtonHeld == 1) {
        PictureView.leftButtonHeld = 0;
        CommitDisplayToPicture();
    }
}
