// A colour drop-down: a box showing the colour and an arrow; opening it offers the standard
// colours and "其他..." (the colour dialog of the dialog service). No transparent colour.
// SetColour from code raises nothing; a colour the user picks raises the picked handler (also
// when it equals the current colour).
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace gui {

// A COLORREF: 0x00BBGGRR.
uint32_t ColourRefOf(const QColor& c);
QColor ColourOfRef(uint32_t ref);

class ColourPicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor colour READ Colour WRITE setColour)

public:
    explicit ColourPicker(QWidget* parent = nullptr);
    ~ColourPicker() override;

    QColor Colour() const { return colour_; }
    uint32_t ColourRef() const { return ColourRefOf(colour_); }
    void SetColour(const QColor& c);  // alpha ignored
    void SetColourRef(uint32_t ref) { SetColour(ColourOfRef(ref)); }
    void setColour(const QColor& c) { SetColour(c); }  // for .ui files

    void SetPickedHandler(std::function<void()> h) { onPicked_ = std::move(h); }

    // The colours the drop-down offers before "其他...".
    static const std::vector<QColor>& StandardColours();
    // What a user's choice does: sets the colour and raises the picked handler. index is a
    // position in StandardColours(), or -1 for "其他..." (asks the dialog service; a cancelled
    // dialog changes nothing and raises nothing).
    void Pick(int index);
    // Opens the drop-down (a menu under the box).
    void Open();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor colour_ = Qt::black;
    std::function<void()> onPicked_;
};

}  // namespace gui
