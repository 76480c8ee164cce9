// The picture view: the zoomed picture in BackBufferPanel, its visible part on DisplayPanel,
// and ViewPanel, a copy of DisplayPanel with the capture frame drawn over it.
#include "workspace/picture_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"
#include "platform/gui/scroll_bar.h"
#include "platform/imaging/image.h"
#include "platform/text/text.h"
#include "workspace/capture_frame.h"
#include "workspace/main_window.h"
#include "workspace/records.h"
#include "workspace/text_tool.h"
#include "workspace/view_pointer.h"

namespace {

struct ZoomedSize {
    int64_t width;
    int64_t height;
};

// Truncates toward zero; a product beyond the 64-bit range (or NaN) counts as too large.
int64_t TruncatedSide(int side, double zoom) {
    const double v = static_cast<double>(side) * zoom;
    if (!(v > -9.0e18 && v < 9.0e18)) return INT64_MAX;
    return static_cast<int64_t>(v);
}

ZoomedSize ZoomedSizeOf(const QImage& picture, double zoom) {
    if (picture.isNull()) return {0, 0};  // no picture measures 0 by 0 at any zoom
    return {TruncatedSide(picture.width(), zoom), TruncatedSide(picture.height(), zoom)};
}

bool SizeAcceptable(ZoomedSize s) {
    if (s.width < 0 || s.height < 0) return false;
    if (s.width > gui::kMaxCoordinate || s.height > gui::kMaxCoordinate) return false;
    return static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) <= kMaxBackBufferPixels;
}

// One axis of the layout of the zoomed picture on DisplayPanel, from the outer sizes of
// BackBufferPanel and DisplayPanel.
struct AxisPlacement {
    int offset = 0;           // displayX / displayY
    int visible = 0;          // visibleWidth / visibleHeight
    bool scrolls = false;     // the bar is enabled
    int stripBefore = 0;      // width of the strip cleared from 0
    int stripAfterStart = 0;  // where the strip cleared up to the client edge begins
};

AxisPlacement PlaceAxis(int backSize, int displaySize) {
    AxisPlacement p;
    if (backSize == displaySize) {
        p.visible = backSize;
    } else if (backSize < displaySize) {
        p.offset = (displaySize - backSize) / 2;
        p.visible = backSize;
        if (p.offset >= 1) {
            // Both side strips up to the picture; when the difference is odd the far strip
            // is one pixel wider, so no stale column or row is left beside the picture.
            p.stripBefore = p.offset;
            p.stripAfterStart = p.offset + backSize;
        } else {
            p.offset = 0;
        }
    } else {
        p.scrolls = true;
        p.visible = displaySize;
    }
    return p;
}

// Sets up one scroll bar for an axis that scrolls and gives its position.
int SetUpScrolling(gui::ScrollBar* bar, int backSize, int displaySize, double& fraction) {
    bar->SetEnabled(true);
    bar->SetMaximum(backSize - displaySize);
    if (std::fabs(fraction) <= kNumberTolerance) fraction = 0.5;
    bar->SetPosition(Int32OfNumber(static_cast<double>(bar->Maximum()) * fraction));
    return bar->Position();
}

// What the back buffer was last made from. A rebuild whose picture and zoomed size are
// those of the last one keeps the back buffer as it is (a window resize, a refused zoom step,
// a commit that changed nothing) instead of stretching the whole picture again; anything that
// touched the picture or drew on the back buffer since (a rotation draws there) changes
// their keys, and the back buffer is made afresh.
struct BuiltBackBuffer {
    qint64 pictureKey = 0;
    qint64 backKey = 0;
    QSize size;
};
BuiltBackBuffer backBuilt;

bool BackBufferIsCurrent(const gui::DrawingPanel& back, const QImage& picture) {
    if (picture.isNull() || backBuilt.size.isEmpty()) return false;
    const QImage& bitmap = back.Bitmap();
    return backBuilt.pictureKey == picture.cacheKey() && backBuilt.backKey == bitmap.cacheKey() &&
           backBuilt.size == QSize(PictureView.zoomedWidth, PictureView.zoomedHeight) &&
           bitmap.size() == backBuilt.size;
}

// Copies the visible part of the back buffer onto DisplayPanel, then refreshes the view.
void CopyVisiblePart() {
    MainWindowUi& ui = Main();
    ui.显图画板->CopyFrom(*ui.后台画板, PictureView.sourceX, PictureView.sourceY,
                          PictureView.displayX, PictureView.displayY);
    RefreshViewPanel();
}

}  // namespace

bool ZoomAcceptable(double zoom) {
    if (!(zoom > 0.0) || std::isinf(zoom)) return false;
    return SizeAcceptable(ZoomedSizeOf(PictureView.pictureHandle, zoom));
}

bool TrySetZoom(double zoom) {
    if (!ZoomAcceptable(zoom)) return false;
    PictureView.zoom = zoom;
    return true;
}

void RebuildView() {
    if (PictureView.hasPicture == 0) return;
    MainWindowUi& ui = Main();
    const QImage& picture = PictureView.pictureHandle;

    // A zoom that no step could have given (written directly) is brought within the limits.
    if (!picture.isNull() && !ZoomAcceptable(PictureView.zoom)) {
        const double limit =
            std::min({static_cast<double>(gui::kMaxCoordinate) / picture.width(),
                      static_cast<double>(gui::kMaxCoordinate) / picture.height(),
                      std::sqrt(static_cast<double>(kMaxBackBufferPixels) /
                                (static_cast<double>(picture.width()) * picture.height()))});
        const double z = PictureView.zoom;
        PictureView.zoom = std::min(z > 0.0 && std::isfinite(z) ? z : 1.0, limit);
    }

    const ZoomedSize zoomed = ZoomedSizeOf(picture, PictureView.zoom);
    PictureView.zoomedWidth = static_cast<int>(zoomed.width);
    PictureView.zoomedHeight = static_cast<int>(zoomed.height);
    gui::DrawingPanel* back = ui.后台画板;
    if (!BackBufferIsCurrent(*back, picture)) {
        // The zoomed picture is made once, straight from the picture, and becomes the back
        // buffer as it is (at zoom 1 it shares the picture's pixels); the old back buffer is
        // let go first, so that a step never holds two of them.
        back->AdoptPicture(QImage());
        backBuilt = {};
        QImage zoomedPicture;
        if (!picture.isNull() && PictureView.zoomedWidth > 0 && PictureView.zoomedHeight > 0) {
            zoomedPicture =
                gui::StretchImage(picture, PictureView.zoomedWidth, PictureView.zoomedHeight);
        }
        if (zoomedPicture.isNull()) {
            // No picture, nothing to draw at this size, or no memory for it: a blank back buffer.
            gui::SetWidth(back, PictureView.zoomedWidth);
            gui::SetHeight(back, PictureView.zoomedHeight);
        } else {
            back->AdoptPicture(std::move(zoomedPicture));
            backBuilt = {picture.cacheKey(), back->Bitmap().cacheKey(), back->Bitmap().size()};
        }
    }

    gui::DrawingPanel* display = ui.显图画板;
    const int backW = gui::Width(back), backH = gui::Height(back);
    const int displayW = gui::Width(display), displayH = gui::Height(display);
    const int clientW = display->ClientWidth(), clientH = display->ClientHeight();

    const AxisPlacement h = PlaceAxis(backW, displayW);
    PictureView.displayX = h.offset;
    PictureView.visibleWidth = h.visible;
    if (h.stripBefore > 0) {
        display->Clear(QRect(0, 0, h.stripBefore, clientH));
        display->Clear(QRect(h.stripAfterStart, 0, clientW - h.stripAfterStart, clientH));
    }
    if (h.scrolls) {
        PictureView.sourceX =
            SetUpScrolling(ui.横向滚动条, backW, displayW, PictureView.hScrollFraction);
    } else {
        ui.横向滚动条->SetEnabled(false);
        PictureView.sourceX = 0;
    }

    const AxisPlacement v = PlaceAxis(backH, displayH);
    PictureView.displayY = v.offset;
    PictureView.visibleHeight = v.visible;
    if (v.stripBefore > 0) {
        display->Clear(QRect(0, 0, clientW, v.stripBefore));
        display->Clear(QRect(0, v.stripAfterStart, clientW, clientH - v.stripAfterStart));
    }
    if (v.scrolls) {
        PictureView.sourceY =
            SetUpScrolling(ui.纵向滚动条, backH, displayH, PictureView.vScrollFraction);
    } else {
        ui.纵向滚动条->SetEnabled(false);
        PictureView.sourceY = 0;
    }

    CopyVisiblePart();
}

void ApplyScrollPosition() {
    if (PictureView.hasPicture == 0) return;
    MainWindowUi& ui = Main();
    gui::ScrollBar* hs = ui.横向滚动条;
    gui::ScrollBar* vs = ui.纵向滚动条;
    if (!hs->Enabled()) {
        PictureView.sourceX = 0;
    } else {
        PictureView.hScrollFraction = static_cast<double>(hs->Position()) / hs->Maximum();
        PictureView.sourceX = hs->Position();
    }
    if (!vs->Enabled()) {
        PictureView.sourceY = 0;
    } else {
        PictureView.vScrollFraction = static_cast<double>(vs->Position()) / vs->Maximum();
        PictureView.sourceY = vs->Position();
    }
    CopyVisiblePart();
}

void RefreshViewPanel() {
    MainWindowUi& ui = Main();
    ui.可视画板->CopyFrom(*ui.显图画板, 0, 0, 0, 0);
    DrawCaptureFrame();
}

void FitZoomToView() {
    const QImage& picture = PictureView.pictureHandle;
    const double w = picture.isNull() ? 0 : picture.width();
    const double h = picture.isNull() ? 0 : picture.height();
    const double viewW = gui::Width(Main().可视画板);
    const double viewH = gui::Height(Main().可视画板);
    const bool heightDecides = h == 0 || w / h - viewW / viewH < -kNumberTolerance;
    if (heightDecides) {
        PictureView.zoom = h > viewH ? viewH / h : 1.0;
    } else {
        PictureView.zoom = w > viewW ? viewW / w : 1.0;
    }
}

void OnHScrollChanged() {
    CommitPendingText();
    ApplyScrollPosition();
}

void OnVScrollChanged() {
    CommitPendingText();
    ApplyScrollPosition();
}

void OnHScrollMouseDown(int, int, int) { PictureView.leftButtonHeld = 0; }
void OnVScrollMouseDown(int, int, int) { PictureView.leftButtonHeld = 0; }
void OnHScrollMouseUp(int, int, int) { gui::Focus(Main().可视画板); }
void OnVScrollMouseUp(int, int, int) { gui::Focus(Main().可视画板); }

void ZoomViewBy(double factor) {
    // A stroke still held is committed first, as every other end of a stroke does: the
    // rebuild below starts from the picture, and the stroke would be lost with the old view.
    EndPenStroke();
    PictureView.leftButtonHeld = 0;
    // A step whose back buffer could not be had keeps the zoom it had.
    TrySetZoom(PictureView.zoom * factor);
    RebuildView();
}

void OnViewPanelWheel(int notches, int) {
    if (PictureView.hasPicture == 0) return;
    ZoomViewBy(1 - notches * 0.02);
    gui::Focus(Main().可视画板);
}
