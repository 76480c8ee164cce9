// The wrapping toolbar: flat tool buttons and dividers laid out row below row.
#include "platform/gui/tool_bar.h"

#include <QAction>
#include <QActionEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>

namespace gui {
namespace {

// The divider between groups of buttons, drawn as the style draws a toolbar's separator.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption opt;
        // initFrom overwrites the option's state, so the horizontal flag has to be added after it.
        opt.initFrom(this);
        opt.state |= QStyle::State_Horizontal;  // a horizontal bar: the line runs up and down
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &opt, &p, this);
    }
};

}  // namespace

ToolBar::ToolBar(QWidget* parent) : QWidget(parent) {}

void ToolBar::setToolButtonStyle(Qt::ToolButtonStyle style) {
    // Kept for buttons created later, which read it in actionEvent; the loop updates those already
    // on the bar and passes over dividers, for which the cast gives null.
    style_ = style;
    for (const Item& item : items_) {
        if (auto* button = qobject_cast<QToolButton*>(item.widget))
            button->setToolButtonStyle(style);
    }
    LayOut(width(), true);
}

void ToolBar::setIconSize(const QSize& size) {
    iconSize_ = size;
    for (const Item& item : items_) {
        if (auto* button = qobject_cast<QToolButton*>(item.widget)) button->setIconSize(size);
    }
    LayOut(width(), true);
}

void ToolBar::setOneRowHeight(int height) {
    // A negative height becomes 0, which makes RowHeight measure the buttons instead.
    oneRow_ = std::max(0, height);
    LayOut(width(), true);
}

QAction* ToolBar::addSeparator() {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // addAction sends ActionAdded before it returns, so actionEvent has already made the divider
    // when the caller gets the action.
    addAction(separator);
    return separator;
}

QWidget* ToolBar::widgetForAction(QAction* action) const {
    for (const Item& item : items_) {
        if (item.action == action) return item.widget;
    }
    return nullptr;
}

// Keeps items_ in step with the widget's action list, one entry per action in the same order.
void ToolBar::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        QWidget* widget = nullptr;
        if (action->isSeparator()) {
            widget = new Divider(this);
        } else {
            auto* button = new QToolButton(this);
            button->setAutoRaise(true);  // flat
            button->setFocusPolicy(Qt::NoFocus);
            button->setToolButtonStyle(style_);
            button->setIconSize(iconSize_);
            button->setDefaultAction(action);
            widget = button;
        }
        // For an appended action before() is null and matches no item, so the search ends at end()
        // and the insert appends.
        auto at = std::find_if(items_.begin(), items_.end(),
                               [&](const Item& item) { return item.action == event->before(); });
        items_.insert(at, Item{action, widget});
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        widget->show();
        break;
    }
    case QEvent::ActionRemoved: {
        auto at = std::find_if(items_.begin(), items_.end(),
                               [&](const Item& item) { return item.action == action; });
        if (at != items_.end()) {
            delete at->widget;
            items_.erase(at);
        }
        break;
    }
    // A changed action lands here: its new text or icon can alter the button's size hint, so the
    // layout below still runs.
    default:
        break;
    }
    LayOut(width(), true);
}

void ToolBar::resizeEvent(QResizeEvent* event) {
    LayOut(width(), true);
    QWidget::resizeEvent(event);
}

void ToolBar::paintEvent(QPaintEvent*) {
    // The divider line above the bar: an etched line along its top edge.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 1, width() - 1, 1);
}

int ToolBar::Margin() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
           style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
}

int ToolBar::Spacing() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
}

int ToolBar::RowHeight() const {
    // With oneRow_ 30 and a margin of 3 the buttons get 24; the floor of 1 covers margins that use
    // up the whole height.
    if (oneRow_ > 0) return std::max(1, oneRow_ - 2 * Margin());
    int height = iconSize_.height();
    for (const Item& item : items_) {
        if (!item.action->isSeparator())
            height = std::max(height, item.widget->sizeHint().height());
    }
    return height;
}

int ToolBar::LayOut(int width, bool place) const {
    const int margin = Margin();
    const int spacing = Spacing();
    const int rowHeight = RowHeight();
    const int dividerWidth = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this);
    int rows = items_.empty() ? 0 : 1;
    int x = margin;
    int y = margin;
    for (const Item& item : items_) {
        const bool divider = item.action->isSeparator();
        // Divider defines no size hint, so its width comes from the style.
        const int w = divider ? dividerWidth : item.widget->sizeHint().width();
        // The first item of a row never wraps, so one wider than the bar still gets a place. At
        // width 100, margin 2 and spacing 1, buttons 30 wide start at 2, 33 and 64; a fourth at 95
        // would end at 125, past 98, and wraps.
        if (x > margin && x + w > width - margin) {
            // The next row. A divider there would divide nothing from the row before.
            ++rows;
            x = margin;
            y += rowHeight + spacing;
            if (divider) {
                // Shrunk to nothing, and x stays at the margin so that the next item starts the
                // row.
                if (place) item.widget->setGeometry(x, y, 0, 0);
                continue;
            }
        }
        if (place) item.widget->setGeometry(x, y, w, rowHeight);
        x += w + spacing;
    }
    return rows;
}

// A dry run of the same wrapping code, so the count agrees with what gets placed.
int ToolBar::RowCount(int width) const { return LayOut(width, false); }

int ToolBar::RowsHeight(int width) const {
    // An empty bar has 0 rows but keeps the height of one.
    const int rows = std::max(1, RowCount(width));
    const int first = oneRow_ > 0 ? oneRow_ : 2 * Margin() + RowHeight();
    // With oneRow_ 30, margin 3 and spacing 1, three rows take 30 + 2 * (24 + 1) = 80.
    return first + (rows - 1) * (RowHeight() + Spacing());
}

}  // namespace gui
