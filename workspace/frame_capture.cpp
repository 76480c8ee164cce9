// The framed region, read from DisplayPanel at CapturePanel's place.
#include "workspace/frame_capture.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

// What DisplayPanel shows at CapturePanel's place, at CapturePanel's client size, drawn into
// `region` (which is that size and white).
void DrawViewAtFrame(QImage& region) {
    MainWindowUi& ui = Main();
    const gui::DrawingPanel* place = ui.截图画板;
    QPainter p(&region);
    p.drawImage(QPoint(-gui::Left(place), -gui::Top(place)), std::as_const(*ui.显图画板).Bitmap());
}

// CapturePanel's client size, which PlaceCapturePanel keeps on the frame's.
QSize PlaceSize() {
    const gui::DrawingPanel* place = Main().截图画板;
    return {place->ClientWidth(), place->ClientHeight()};
}

// The framed pixels at CapturePanel's client size as an image of their own; null when the
// memory cannot be had.
QImage RegionImage(QSize size) {
    QImage region(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (size.isEmpty()) return region;
    if (region.isNull()) return {};
    region.fill(Qt::white);
    DrawViewAtFrame(region);
    return region;
}

}  // namespace

std::vector<uint8_t> CaptureFramedRegion() {
    const QSize size = PlaceSize();
    const int w = size.width(), h = size.height();
    if (!gui::BitmapAffordable(w, h)) return {};
    const QImage region = RegionImage(size);
    if (region.isNull() && !size.isEmpty()) return {};
    const int outW = CaptureFrame.width, outH = CaptureFrame.height;
    if (outW <= 0 || outH <= 0) return gui::BmpFileOf(QImage());
    if (w <= 0 || h <= 0) return {};
    if (!gui::BitmapAffordable(outW, outH)) return {};
    const QImage sized = (outW == w && outH == h) ? region : gui::StretchImage(region, outW, outH);
    if (sized.isNull()) return {};
    return gui::BmpFileOf(sized);
}

imaging::Image CaptureFramedPixels() {
    const QSize size = PlaceSize();
    const int w = size.width(), h = size.height();
    const int outW = CaptureFrame.width, outH = CaptureFrame.height;
    if (w <= 0 || h <= 0 || outW <= 0 || outH <= 0) return {};
    if (!gui::BitmapAffordable(w, h) || !gui::BitmapAffordable(outW, outH)) return {};
    if (outW == w && outH == h) {
        // The view is drawn straight into the pixels handed on: one buffer, no copy of it.
        imaging::Image pixels = imaging::MakeImage(w, h, 0xFFFFFFFFu);
        if (pixels.empty()) return {};
        QImage region(reinterpret_cast<uchar*>(pixels.pixels.data()), w, h,
                      static_cast<qsizetype>(w) * 4, QImage::Format_RGB32);
        DrawViewAtFrame(region);
        return pixels;
    }
    // A panel that could not take the frame's size: its pixels stretched to it.
    const QImage sized = gui::StretchImage(RegionImage(size), outW, outH);
    if (sized.isNull()) return {};
    const QImage rgb = sized.convertToFormat(QImage::Format_RGB32);
    imaging::Image pixels = imaging::MakeImage(outW, outH);
    if (rgb.isNull() || pixels.empty()) return {};
    for (int y = 0; y < outH; ++y)
        std::memcpy(&pixels.at(0, y), rgb.constScanLine(y), static_cast<size_t>(outW) * 4);
    return pixels;
}
