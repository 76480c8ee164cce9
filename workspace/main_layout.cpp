// MainWindow's layout on resize: the view stretches, the headshot group keeps to the right
// edge, and the capture frame is centred in the view again.
#include "workspace/main_layout.h"
#include "platform/gui/geometry.h"
#include "platform/gui/tool_bar.h"
#include "workspace/capture_frame.h"
#include "workspace/edit_tools.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace {

// MainWindow's layout is 594 by 414 outside for a client area of 586 by 360.
constexpr int kLayoutFrameWidth = 8;
constexpr int kLayoutFrameHeight = 54;

// The toolbar's height in the layout: one row of buttons. The view and the headshot group
// start one pixel above its bottom edge.
constexpr int kLayoutToolbarHeight = 49;

// How much lower than in the layout the toolbar's bottom edge lies: nothing while its items
// fit on one row; a row's height more for each further row they wrap onto in a narrow window.
int ToolbarRowsBelowLayout(int clientWidth) {
    return ToolbarHeightFor(clientWidth) - kLayoutToolbarHeight;
}

// Set while the size boxes resize the window: the focus stays where it is.
bool g_keepFocus = false;

// Half of v rounded toward minus infinity, for every int (the frame's size may be negative).
int FloorHalf(int v) { return v / 2 - (v < 0 && v % 2 != 0 ? 1 : 0); }

}  // namespace

void OnMainWindowResized() {
    MainWindowUi& ui = Main();
    // The layout's outer size for the present client area: what the outer size less the frame
    // corrections gives on a window system whose frame is known from the start. Here the frame
    // arrives only once the window is mapped, so the client area is the steady measure.
    const int outerW = ui.window->ClientWidth() + kLayoutFrameWidth;
    const int outerH = ui.window->ClientHeight() + kLayoutFrameHeight;

    // What lies below the toolbar starts lower, and is as much shorter, when the toolbar
    // takes more than one row; the scroll bar along the bottom keeps its place.
    const int below = ToolbarRowsBelowLayout(ui.window->ClientWidth());
    const int top = kLayoutToolbarHeight - 1 + below;

    const int viewW = outerW - 183;
    const int viewH = outerH - 135 - below;
    gui::SetWidth(ui.可视画板, viewW);
    gui::SetWidth(ui.显图画板, viewW);
    gui::SetHeight(ui.可视画板, viewH);
    gui::SetHeight(ui.显图画板, viewH);
    gui::SetTop(ui.可视画板, top);
    gui::SetTop(ui.显图画板, top);

    gui::SetTop(ui.横向滚动条, outerH - 86);
    gui::SetWidth(ui.横向滚动条, viewW);
    gui::SetLeft(ui.纵向滚动条, outerW - 178);
    gui::SetHeight(ui.纵向滚动条, viewH);
    gui::SetTop(ui.纵向滚动条, top);
    gui::SetLeft(ui.头像采集分组框, outerW - 162);
    gui::SetHeight(ui.头像采集分组框, outerH - 122 - below);
    gui::SetTop(ui.头像采集分组框, top);

    PictureView.centreX = FloorHalf(viewW);
    PictureView.centreY = FloorHalf(viewH);
    CaptureFrame.left = PictureView.centreX - FloorHalf(CaptureFrame.width);
    CaptureFrame.top = PictureView.centreY - FloorHalf(CaptureFrame.height);
    PlaceCapturePanel();

    if (PictureView.hasPicture != 1) return;
    RebuildView();
    if (EditTools.toolWindowShown == 1) ReapplyToolCursor(false);
    if (!g_keepFocus) gui::Focus(ui.可视画板);
}

int ToolbarHeightFor(int clientWidth) { return Main().工具条1->RowsHeight(clientWidth); }

void ResizeClientAreaKeepingFocus(int width, int height) {
    g_keepFocus = true;
    Main().window->SetClientSize(width, height);
    g_keepFocus = false;
}
