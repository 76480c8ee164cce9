// Drawing panels: a persistent bitmap with GDI's drawing rules.
#include "platform/gui/drawing_panel.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/gui/events.h"
#include "platform/imaging/encode_bmp.h"

namespace gui {
namespace {

// A bitmap of that size in the fill colour; null when the size is beyond the budget or the
// memory cannot be had.
QImage BlankImage(QSize size, const QColor& fill) {
    size = size.expandedTo(QSize(0, 0));
    if (!BitmapAffordable(size.width(), size.height())) return QImage();
    QImage img(size, QImage::Format_RGB32);
    if (!img.isNull()) img.fill(fill.isValid() ? fill.rgb() : qRgb(255, 255, 255));
    return img;
}

// Copies src (at srcRect) into dst at dstPos, both clipped.
void Blit(QImage& dst, const QImage& src, QRect srcRect, QPoint dstPos) {
    // Clips twice, moving the other rectangle along. With a 10 by 10 source, srcRect (-2, 0, 5,
    // 5), dstPos (0, 0) and a dst 4 wide and 5 high: s becomes (0, 0, 3, 5) and d (2, 0); then dst
    // leaves columns 2 and 3, so s shrinks to 2 by 5.
    const QRect srcBounds = src.rect();
    QRect s = srcRect.intersected(srcBounds);
    if (s.isEmpty()) return;
    QPoint d = dstPos + (s.topLeft() - srcRect.topLeft());
    QRect dr(d, s.size());
    QRect clipped = dr.intersected(dst.rect());
    if (clipped.isEmpty()) return;
    s = QRect(s.topLeft() + (clipped.topLeft() - dr.topLeft()), clipped.size());
    // Rows are read as 32-bit pixels below, so other formats are converted first. dst has to be a
    // 32-bit image as well.
    const QImage source =
        src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32
            ? src
            : src.convertToFormat(QImage::Format_RGB32);
    const bool opaque = source.format() == QImage::Format_RGB32;
    for (int y = 0; y < s.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(s.y() + y)) + s.x();
        auto* to = reinterpret_cast<QRgb*>(dst.scanLine(clipped.y() + y)) + clipped.x();
        if (opaque) {
            std::memcpy(to, from, size_t(s.width()) * sizeof(QRgb));
        } else {
            // The alpha byte is replaced, not blended: a half transparent red lands as full red,
            // and the copied pixels are opaque.
            for (int x = 0; x < s.width(); ++x) to[x] = 0xff000000u | from[x];
        }
    }
}

}  // namespace

bool BitmapAffordable(int64_t width, int64_t height) {
    if (width < 0 || height < 0) return false;
    // Dividing avoids forming width * height, which could overflow. With a budget of 10 and width
    // 3, 10 / 3 = 3, so height 3 passes (9 pixels) and 4 fails (12). A zero side is accepted
    // before the division.
    return width == 0 || height == 0 ||
           (width <= kMaxBitmapPixels && height <= kMaxBitmapPixels / width);
}

std::vector<uint8_t> BmpFileOf(const QImage& image) {
    if (!BitmapAffordable(image.width(), image.height())) return {};
    if (image.isNull()) return imaging::WriteBmpBytes(imaging::PixelRows{}, imaging::BmpLayout{});
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) return {};
    // rows points into rgb, which has to stay alive until the bytes are written. The last value is
    // the row stride in pixels, so the byte count is divided by 4.
    const imaging::PixelRows rows{rgb.width(), rgb.height(),
                                  reinterpret_cast<const uint32_t*>(rgb.constBits()),
                                  static_cast<size_t>(rgb.bytesPerLine()) / sizeof(uint32_t)};
    return imaging::WriteBmpBytes(rows, imaging::BmpLayout{});
}

QImage StretchImage(const QImage& image, int width, int height) {
    if (width <= 0 || height <= 0 || image.isNull()) return QImage();
    if (image.width() == width && image.height() == height) return image;
    if (!BitmapAffordable(width, height)) return QImage();
    // Qt's smooth scaling averages areas when shrinking (and splits big pictures over threads).
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

DrawingPanel::DrawingPanel(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);  // a panel takes the focus when clicked, for its key events
    ResizeBitmap();
}

DrawingPanel::~DrawingPanel() = default;

void DrawingPanel::setKeepsBitmap(bool on) {
    if (on == keepsBitmap_) return;
    keepsBitmap_ = on;
    // Dropping the old pixels first matters: with a bitmap of the right size ResizeBitmap would
    // return at once and keep them.
    bitmap_ = QImage();
    ResizeBitmap();
    update();
}

void DrawingPanel::setStaticEdge(bool on) {
    if (on == staticEdge_) return;
    staticEdge_ = on;
    // The widget keeps its size while the client area changes by 2 each way, so no resize event
    // comes and the bitmap is refitted here.
    ResizeBitmap();
    update();
}

void DrawingPanel::setBackgroundColour(const QColor& c) {
    background_ = c.isValid() ? QColor(c.rgb()) : QColor(Qt::white);
}

int DrawingPanel::ClientWidth() const { return std::max(0, width() - (staticEdge_ ? 2 : 0)); }
int DrawingPanel::ClientHeight() const { return std::max(0, height() - (staticEdge_ ? 2 : 0)); }

void DrawingPanel::SetClientSize(int w, int h) {
    const int e = staticEdge_ ? 2 : 0;
    // Inverse of ClientWidth and ClientHeight: 100 by 50 with the edge asks for a widget of 102 by
    // 52.
    resize(std::max(0, w) + e, std::max(0, h) + e);
}

// A hidden widget's resize reaches resizeEvent only when it is shown; every reader and writer
// of the bitmap brings it to the present size first.
void DrawingPanel::SyncBitmap() const {
    if (bitmap_.size() != QSize(ClientWidth(), ClientHeight())) ResizeBitmap();
}

void DrawingPanel::ResizeBitmap() const {
    const QSize size(ClientWidth(), ClientHeight());
    if (bitmap_.size() == size) return;
    if (!keepsBitmap_) {
        // The scratch image of a panel without a bitmap is made only when something draws.
        bitmap_ = QImage();
        return;
    }
    // Growing shows the background colour on the right and bottom; shrinking cuts there, since old
    // pixels are kept from the top left corner.
    QImage next = BlankImage(size, background_);
    // Beyond the budget the panel has no pixels until it is sized down again.
    if (!next.isNull() && !bitmap_.isNull()) Blit(next, bitmap_, bitmap_.rect(), QPoint(0, 0));
    bitmap_ = next;
}

void DrawingPanel::resizeEvent(QResizeEvent* event) {
    ResizeBitmap();
    QWidget::resizeEvent(event);
}

// The drawing methods' way to the pixels. The image is null beyond the budget, so callers have to
// cope with that. A panel that keeps no bitmap gets a scratch image here, which ShownImage does
// not read.
QImage& DrawingPanel::Target() {
    SyncBitmap();
    if (!keepsBitmap_ && bitmap_.isNull()) bitmap_ = BlankImage(ClientSize(), background_);
    return bitmap_;
}

void DrawingPanel::Touched(const QRect& r) {
    const QPoint o = ClientOrigin(this);
    update(r.translated(o).adjusted(-1, -1, 1, 1));
}

void DrawingPanel::Refresh() { update(); }

void DrawingPanel::MoveTo(int x, int y) { current_ = QPoint(x, y); }

void DrawingPanel::LineTo(int x, int y) {
    const QPoint from = current_;
    const QPoint to(x, y);
    // The pen position moves even if nothing can be drawn, so a chain of LineTo calls stays
    // connected.
    current_ = to;
    QImage& img = Target();
    if (penWidth_ <= 1) {
        // Bresenham from the start point up to, but not including, the end point.
        const QRgb c = penColour_.rgb() | 0xff000000u;
        // 64-bit steps: coordinates far outside the panel neither overflow nor are walked
        // one by one where a straight line can be clipped exactly.
        int64_t x0 = from.x(), y0 = from.y();
        int64_t x1 = to.x(), y1 = to.y();
        const int64_t w = img.width(), h = img.height();
        if (y0 == y1 && x0 != x1) {
            const int64_t step = x0 < x1 ? 1 : -1;
            // Pixels x0, x0+step, ... up to but excluding x1, limited to -1..w.
            if (step > 0) {
                // For w = 100, a line from x = -5000 to 5 is cut to start at -1 and draws 0 to 4.
                // One from 200 to 300 gets x1 = x0 = 200 and draws nothing, because the outer max
                // keeps x1 from falling back behind x0.
                x0 = std::max<int64_t>(x0, -1);
                x1 = std::max<int64_t>(x0, std::min<int64_t>(x1, w));
            } else {
                x0 = std::min<int64_t>(x0, w);
                x1 = std::min<int64_t>(x0, std::max<int64_t>(x1, -1));
            }
        } else if (x0 == x1 && y0 != y1) {
            const int64_t step = y0 < y1 ? 1 : -1;
            if (step > 0) {
                y0 = std::max<int64_t>(y0, -1);
                y1 = std::max<int64_t>(y0, std::min<int64_t>(y1, h));
            } else {
                // From y = 60 to -5 with h = 50 the walk runs from 50 to -1 and draws 49 down to
                // 0.
                y0 = std::min<int64_t>(y0, h);
                y1 = std::min<int64_t>(y0, std::max<int64_t>(y1, -1));
            }
        }
        // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1): dx =
        // 3, dy = -1, err = 2; the loop sets (0, 0), (1, 0) and (2, 1), then stops at (3, 1).
        const int64_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        // A line wholly past one side is skipped without walking it; a null image has zero width
        // and height and is skipped too.
        const bool visible = !img.isNull() && std::max(x0, x1) >= 0 && std::min(x0, x1) < w &&
                             std::max(y0, y1) >= 0 && std::min(y0, y1) < h;
        while (visible && !(x0 == x1 && y0 == y1)) {
            if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h) {
                reinterpret_cast<QRgb*>(img.scanLine(y0))[x0] = c;
            }
            // Taken once, because both tests below have to see the error from before either step,
            // or diagonal moves would go wrong.
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    } else if (!img.isNull()) {
        QPainter p(&img);
        p.setPen(QPen(penColour_, penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, to);
    }
    const int grow = penWidth_ + 1;
    Touched(QRect(from, to).normalized().adjusted(-grow, -grow, grow, grow));
}

void DrawingPanel::Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void DrawingPanel::Rectangle(int left, int top, int right, int bottom) {
    // right and bottom are exclusive: 10 to 20 covers pixels 10 to 19. Equal edges give an empty
    // box and draw nothing.
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
    if (box.isEmpty()) return;
    QImage& img = Target();
    if (img.isNull()) return;
    {
        QPainter p(&img);
        if (!hollowBrush_) p.fillRect(box, brushColour_);
        if (penWidth_ <= 1) {
            p.setPen(QPen(penColour_, 1));
            p.drawRect(box.adjusted(0, 0, -1, -1));
        } else {
            p.setPen(QPen(penColour_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            // Keeps a wide pen inside the box: for pixels 10 to 19 and width 3, half = 1, the
            // lines run at 11 and 18 and cover 10 to 12 and 17 to 19.
            const int half = penWidth_ / 2;
            p.drawRect(box.adjusted(half, half, -half - 1, -half - 1));
        }
    }
    Touched(box);
}

void DrawingPanel::Ellipse(int left, int top, int right, int bottom) {
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
    if (box.isEmpty()) return;
    QImage& img = Target();
    if (img.isNull()) return;
    {
        QPainter p(&img);
        p.setPen(QPen(penColour_, std::max(1, penWidth_)));
        if (hollowBrush_)
            p.setBrush(Qt::NoBrush);
        else
            p.setBrush(brushColour_);
        const int half = std::max(1, penWidth_) / 2;
        p.drawEllipse(box.adjusted(half, half, -half - 1, -half - 1));
    }
    Touched(box);
}

void DrawingPanel::SetPixel(int x, int y, const QColor& c) {
    QImage& img = Target();
    if (!img.rect().contains(x, y)) return;
    reinterpret_cast<QRgb*>(img.scanLine(y))[x] = c.rgb() | 0xff000000u;
    Touched(QRect(x, y, 1, 1));
}

QColor DrawingPanel::Pixel(int x, int y) const {
    // A panel that keeps no bitmap builds a whole image per call here, so loops over many pixels
    // should take ShownImage once.
    const QImage img = ShownImage();
    if (!img.rect().contains(x, y)) return QColor();
    return QColor(img.pixel(x, y));
}

void DrawingPanel::FillRect(const QRect& r, const QColor& c) {
    QImage& img = Target();
    if (img.isNull()) return;
    {
        QPainter p(&img);
        // Alpha is dropped, so the fill replaces pixels and does not blend.
        p.fillRect(r, QColor(c.rgb()));
    }
    Touched(r);
}

void DrawingPanel::Clear() { FillRect(QRect(0, 0, ClientWidth(), ClientHeight()), background_); }

void DrawingPanel::Clear(const QRect& r) { FillRect(r, background_); }

void DrawingPanel::TextOut(int x, int y, const QString& text) {
    const QSize extent = TextExtent(text);
    const QRect r(x, y, extent.width(), extent.height());
    QImage& img = Target();
    if (img.isNull()) return;
    {
        QPainter p(&img);
        p.setFont(DrawingFont());
        if (!transparentText_) p.fillRect(r, background_);
        p.setPen(textColour_);
        // Whole glyphs, as a line edit shows them: ink that reaches past the text's extent
        // (a slanted letter's overhang, the fringe of a letter's first column) is drawn too.
        p.drawText(QRect(x, y, std::max(1, extent.width()) + 4, extent.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    Touched(r.united(InkRect(x, y, text)));
}

// Where the glyphs of a text written at (x, y) may put ink, overhangs included.
QRect DrawingPanel::InkRect(int x, int y, const QString& text) const {
    const QFontMetrics fm(DrawingFont());
    return fm.boundingRect(text).translated(x, y + fm.ascent()).adjusted(-2, -2, 2, 2);
}

// Used for measuring and for drawing; if the two differed, text would not fit the box that
// TextExtent reports.
QFont DrawingPanel::DrawingFont() const {
    QFont f = font();
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QSize DrawingPanel::TextExtent(const QString& text) const {
    const QFontMetrics fm(DrawingFont());
    return {fm.horizontalAdvance(text), fm.height()};
}

void DrawingPanel::DrawImage(int x, int y, const QImage& image) {
    if (image.isNull()) return;
    Blit(Target(), image, image.rect(), QPoint(x, y));
    Touched(QRect(QPoint(x, y), image.size()));
}

void DrawingPanel::DrawPictureStretched(const QImage& image, const QRect& dst) {
    if (image.isNull() || dst.width() <= 0 || dst.height() <= 0) return;
    DrawImage(dst.x(), dst.y(), StretchImage(image, dst.width(), dst.height()));
}

void DrawingPanel::DrawPictureStretched(const QImage& image, const QRect& src, const QRect& dst) {
    if (image.isNull()) return;
    // The part inside the picture fills the whole of dst: src (-10, 0, 20, 20) leaves a part 10
    // wide, stretched to dst's full width.
    const QRect part = src.intersected(image.rect());
    if (part.isEmpty()) return;
    if (part == image.rect()) {
        DrawPictureStretched(image, dst);
    } else {
        DrawPictureStretched(image.copy(part), dst);
    }
}

void DrawingPanel::AdoptPicture(QImage picture) {
    if (!keepsBitmap_) return;
    // The pixel writers here treat the bitmap as opaque 32-bit rows, so other formats are
    // converted on entry.
    if (!picture.isNull() && picture.format() != QImage::Format_RGB32) {
        picture = picture.convertToFormat(QImage::Format_RGB32);
    }
    bitmap_ = std::move(picture);
    // The bitmap has the new client size already: the resize neither fills nor copies.
    SetClientSize(bitmap_.width(), bitmap_.height());
    update();
}

void DrawingPanel::CopyFrom(const DrawingPanel& source, int srcX, int srcY, int dstX, int dstY,
                            int w, int h) {
    // A negative size stands for the source's whole client size; zero copies nothing.
    if (w < 0) w = source.ClientWidth();
    if (h < 0) h = source.ClientHeight();
    if (w <= 0 || h <= 0) return;
    // A copy within one panel reads the pixels as they were: writing to the bitmap detaches it
    // from this shared copy first.
    const QImage from = source.ShownImage();
    Blit(Target(), from, QRect(srcX, srcY, w, h), QPoint(dstX, dstY));
    Touched(QRect(dstX, dstY, w, h));
}

QImage DrawingPanel::ShownImage() const {
    SyncBitmap();
    if (keepsBitmap_) return bitmap_;  // the client size, or null beyond the budget
    QImage img = BlankImage(QSize(ClientWidth(), ClientHeight()), Qt::white);
    if (img.isNull()) return img;
    // Without a bitmap a panel shows what its parent panel shows beneath it. The call repeats
    // upward until a panel that keeps a bitmap is reached; parts with no panel below stay white.
    if (auto* parent = qobject_cast<const DrawingPanel*>(parentWidget())) {
        // pos() counts from the parent widget's corner; the origins turn that into client
        // coordinates. With pos (21, 11), a parent origin of (1, 1) and an own one of (0, 0), at
        // is (20, 10).
        const QPoint at = pos() - ClientOrigin(parent) + ClientOrigin(this);
        const QImage under = parent->ShownImage();
        Blit(img, under, QRect(at, img.size()), QPoint(0, 0));
    }
    return img;
}

std::vector<uint8_t> DrawingPanel::Picture(int w, int h) const {
    // No bytes when the pixels cannot be had (a size beyond the budget, memory refused): the
    // caller's decoding of them fails instead of working on a picture of the wrong size.
    const QSize client(ClientWidth(), ClientHeight());
    if (w < 0) w = client.width();
    if (h < 0) h = client.height();
    if (!BitmapAffordable(w, h) || !BitmapAffordable(client.width(), client.height())) return {};
    QImage img = ShownImage();
    // A null image is right for an empty client area; with a real size it means the memory was
    // refused.
    if (img.isNull() && !client.isEmpty()) return {};
    if (w == 0 || h == 0) return BmpFileOf(QImage());
    if (w != img.width() || h != img.height()) {
        img = StretchImage(img, w, h);
        if (img.isNull()) return {};
    }
    return BmpFileOf(img);
}

void DrawingPanel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QPoint o = ClientOrigin(this);
    if (staticEdge_ && width() > 0 && height() > 0) {
        // The static edge: shadow on the top and left, light on the bottom and right.
        p.setPen(QColor(160, 160, 160));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(QColor(255, 255, 255));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    const QImage shown = ShownImage();
    // Without pixels the client area still has to be filled, as nothing else paints it.
    if (shown.isNull()) {
        p.fillRect(QRect(o, QSize(ClientWidth(), ClientHeight())), background_);
    } else {
        p.drawImage(o, shown);
    }
}

}  // namespace gui
