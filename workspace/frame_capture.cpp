// The framed region, read from DisplayPanel at CapturePanel's place.
#include "workspace/frame_capture.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

// Copies the part of the display bitmap lying under the capture panel onto a white image, scales
// it to the frame's output size if the panel's size differs, and returns it as BMP bytes.
std::vector<uint8_t> CaptureFramedRegion() {
    MainWindowUi& ui = Main();
    // CapturePanel lies over the frame in the view's client pixels, which are DisplayPanel's.
    const gui::DrawingPanel* place = ui.截图画板;
    const int w = place->ClientWidth(), h = place->ClientHeight();
    if (!gui::BitmapAffordable(w, h)) return {};
    QImage region(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    if (w > 0 && h > 0) {
        if (region.isNull()) return {};
        region.fill(Qt::white);
        QPainter p(&region);
        // The negative offset brings the panel's corner to the origin: with the panel at left 40,
        // display column 40 lands in column 0. Whatever the bitmap does not cover keeps the white
        // fill.
        p.drawImage(QPoint(-gui::Left(place), -gui::Top(place)),
                    std::as_const(*ui.显图画板).Bitmap());
    }
    const int outW = CaptureFrame.width, outH = CaptureFrame.height;
    if (outW <= 0 || outH <= 0) return gui::BmpFileOf(QImage());
    if (w <= 0 || h <= 0) return {};
    if (!gui::BitmapAffordable(outW, outH)) return {};
    const QImage sized = (outW == w && outH == h) ? region : gui::StretchImage(region, outW, outH);
    if (sized.isNull()) return {};
    return gui::BmpFileOf(sized);
}
