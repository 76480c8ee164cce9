// Scroll bars that store the written position and report only the user's changes.
#include "platform/gui/scroll_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/gui/events.h"
#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"

namespace gui {

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(parent) { Init(); }

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    Init();
}

void ScrollBar::Init() {
    setTracking(true);
    position_ = value();
    // Qt announces every change the user causes (arrows, pages, keys, wheel, dragging) with
    // actionTriggered before the value follows the slider position.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (sliderPosition() != value()) userPending_ = true;
    });
}

void ScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    if (change != SliderValueChange || codeWrite_) return;
    position_ = value();  // also after Qt's own setValue (a .ui file, a range change)
    if (!userPending_) return;
    userPending_ = false;
    if (onChanged_ && !EventsHeld()) Guard(onChanged_);
}

void ScrollBar::paintEvent(QPaintEvent* event) {
    if (isEnabled()) {
        QScrollBar::paintEvent(event);
        return;
    }
    // initStyleOption names no parts at all: a disabled bar asks for every part but the thumb.
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider);
    option.activeSubControls = QStyle::SC_None;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

void ScrollBar::SetPosition(int position) {
    codeWrite_ = true;
    position_ = position;
    setValue(std::clamp(position, minimum(), std::max(minimum(), maximum())));
    codeWrite_ = false;
}

void ScrollBar::SetMinimum(int m) {
    codeWrite_ = true;
    setMinimum(m);
    codeWrite_ = false;
}

void ScrollBar::SetMaximum(int m) {
    codeWrite_ = true;
    setMaximum(m);
    codeWrite_ = false;
}

void ScrollBar::SetMouseDownHandler(std::function<bool(int, int, int, int)> h) {
    OnMouseDown(this, std::move(h));
}

void ScrollBar::SetMouseUpHandler(std::function<bool(int, int, int, int)> h) {
    OnMouseUp(this, std::move(h));
}

}  // namespace gui
