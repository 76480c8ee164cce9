// A drawing panel: a widget that paints from a bitmap of its own.
//
// Sizes: width()/height() are the outer size; with the 1-pixel static edge (property
// staticEdge) the client area is 2 pixels narrower and lower and begins at (1,1). All drawing
// coordinates are client pixels. The bitmap is a QImage in logical pixels (the screen's pixel
// ratio is ignored, so every size is exact).
//
// With keepsBitmap on (the default) drawing goes into the persistent bitmap and a repaint
// copies it to the screen; resizing keeps the content anchored at the top left and fills new
// area with the background colour. A panel without a persistent bitmap is a window onto its
// parent panel: the screen shows what the parent's bitmap shows at the panel's place, and
// Picture(), Pixel() and copies from it read exactly that. Drawing on such a panel goes into a
// scratch image that is never shown.
//
// A panel takes the keyboard focus when clicked (focus policy StrongFocus).
//
// Drawing follows GDI's rules: LineTo draws from the current point up to but excluding the end
// point and makes the end point current; Rectangle and Ellipse boxes exclude their right and
// bottom edges; a pen width of 0 or 1 draws 1 pixel; the brush (or none) fills shapes.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace gui {

class DrawingPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool keepsBitmap READ keepsBitmap WRITE setKeepsBitmap)
    Q_PROPERTY(bool staticEdge READ staticEdge WRITE setStaticEdge)
    Q_PROPERTY(QColor backgroundColour READ backgroundColour WRITE setBackgroundColour)
    Q_PROPERTY(QColor penColour READ penColour WRITE setPenColour)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)
    Q_PROPERTY(QColor brushColour READ brushColour WRITE setBrushColour)
    Q_PROPERTY(bool hollowBrush READ hollowBrush WRITE setHollowBrush)
    Q_PROPERTY(QColor textColour READ textColour WRITE setTextColour)
    Q_PROPERTY(bool transparentText READ transparentText WRITE setTransparentText)

public:
    explicit DrawingPanel(QWidget* parent = nullptr);
    ~DrawingPanel() override;

    // Properties (Qt-style setters, so a .ui file can set them).
    bool keepsBitmap() const { return keepsBitmap_; }
    void setKeepsBitmap(bool on);
    bool staticEdge() const { return staticEdge_; }
    void setStaticEdge(bool on);
    QColor backgroundColour() const { return background_; }
    void setBackgroundColour(const QColor& c);
    QColor penColour() const { return penColour_; }
    void setPenColour(const QColor& c) { penColour_ = c; }
    int penWidth() const { return penWidth_; }
    void setPenWidth(int w) { penWidth_ = w < 0 ? 0 : w; }
    QColor brushColour() const { return brushColour_; }
    void setBrushColour(const QColor& c) {
        brushColour_ = c;
        hollowBrush_ = false;
    }
    bool hollowBrush() const { return hollowBrush_; }
    void setHollowBrush(bool on) { hollowBrush_ = on; }
    QColor textColour() const { return textColour_; }
    void setTextColour(const QColor& c) { textColour_ = c; }
    bool transparentText() const { return transparentText_; }
    void setTransparentText(bool on) { transparentText_ = on; }
    // The drawing font is QWidget::font() / setFont().

    int ClientWidth() const;
    int ClientHeight() const;
    QSize ClientSize() const { return {ClientWidth(), ClientHeight()}; }
    // Sets the outer size that gives this client size.
    void SetClientSize(int width, int height);

    // Drawing, in client pixels. Each call draws into the bitmap and updates the screen.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint CurrentPoint() const { return current_; }
    void Line(int x1, int y1, int x2, int y2);  // MoveTo + LineTo
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void SetPixel(int x, int y, const QColor& c);
    QColor Pixel(int x, int y) const;  // invalid QColor outside the client area
    void FillRect(const QRect& r, const QColor& c);
    void Clear();                // the whole client area in the background colour
    void Clear(const QRect& r);  // one rectangle in the background colour
    void TextOut(int x, int y, const QString& text);
    QSize TextExtent(const QString& text) const;
    void DrawImage(int x, int y, const QImage& image);
    // The whole image stretched into dst (area-averaged when shrinking, smooth when growing).
    void DrawPictureStretched(const QImage& image, const QRect& dst);
    // Part of the image (src, in image pixels) stretched into dst.
    void DrawPictureStretched(const QImage& image, const QRect& src, const QRect& dst);

    // Gives the panel exactly this picture as its bitmap (converted to RGB32 when it is not)
    // and the client size of the picture; nothing is filled or copied, and an image shared
    // with others stays shared until someone draws on one of them. A null image empties
    // the panel.
    void AdoptPicture(QImage picture);

    // Copies pixels from the source panel's bitmap at (srcX, srcY) to (dstX, dstY), clipped to
    // both client areas; an omitted (negative) width or height is the source's client size.
    void CopyFrom(const DrawingPanel& source, int srcX, int srcY, int dstX, int dstY,
                  int width = -1, int height = -1);

    // The bitmap (client size, RGB32). Writing through Bitmap() needs a Refresh() to show it.
    const QImage& Bitmap() const {
        SyncBitmap();
        return bitmap_;
    }
    QImage& Bitmap() { return Target(); }
    // The font text is drawn and measured in: the widget's font with whole-pixel advances.
    QFont DrawingFont() const;
    // What the panel shows: its bitmap, or for a panel without one what the parent panel's
    // bitmap shows at its place (white outside the parent's bitmap).
    QImage ShownImage() const;
    // The panel's picture as an uncompressed 24-bit BMP file (14 + 40 byte headers, no colour
    // table, rows bottom-up padded to 4 bytes), stretched to width x height when those are given
    // and differ from the client size. No bytes when the panel or the asked size is beyond
    // kMaxBitmapPixels or the memory cannot be had.
    std::vector<uint8_t> Picture(int width = -1, int height = -1) const;
    // Repaints the screen from the bitmap.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage& Target();
    void Touched(const QRect& clientRect);
    QRect InkRect(int x, int y, const QString& text) const;
    void ResizeBitmap() const;
    void SyncBitmap() const;

    bool keepsBitmap_ = true;
    bool staticEdge_ = false;
    QColor background_ = Qt::white;
    QColor penColour_ = Qt::black;
    int penWidth_ = 0;
    QColor brushColour_ = Qt::white;
    bool hollowBrush_ = false;
    QColor textColour_ = Qt::black;
    bool transparentText_ = true;
    QPoint current_;
    mutable QImage bitmap_;  // persistent bitmap (keepsBitmap) or scratch image
};

// The most pixels a panel bitmap or picture may have (1 GB of 32-bit pixels). A panel sized
// beyond it keeps no pixels: drawing does nothing, Bitmap() is null, Picture() is no bytes.
constexpr int64_t kMaxBitmapPixels = 256ll * 1024 * 1024;
bool BitmapAffordable(int64_t width, int64_t height);

// An uncompressed 24-bit BMP file of an image (no resolution, bottom-up rows padded to 4
// bytes), written by imaging::WriteBmpBytes; a null image gives the headers alone. No bytes
// when the image is beyond kMaxBitmapPixels or the memory cannot be had.
std::vector<uint8_t> BmpFileOf(const QImage& image);

// The image stretched to width x height: area averaging when shrinking (split over threads for
// big pictures), smooth interpolation when growing.
QImage StretchImage(const QImage& image, int width, int height);

}  // namespace gui
