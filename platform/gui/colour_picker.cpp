// The colour drop-down.
#include "platform/gui/colour_picker.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/gui/dialogs.h"
#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"

namespace gui {

// Red goes in the lowest byte: QColor(255, 128, 0) gives 0x000080FF. Alpha is dropped.
uint32_t ColourRefOf(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// The inverse of ColourRefOf; the top byte of ref is ignored and the colour is opaque.
QColor ColourOfRef(uint32_t ref) {
    return QColor(int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff));
}

// Strong focus accepts both Tab and clicks; without focus keyPressEvent would get no keys.
ColourPicker::ColourPicker(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

ColourPicker::~ColourPicker() = default;

// The order matters: Open stores each position in its menu entry and Pick looks it up again, so
// index 9 is pure red.
const std::vector<QColor>& ColourPicker::StandardColours() {
    static const std::vector<QColor> colours = {
        QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
        QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(192, 192, 192),
        QColor(128, 128, 128), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
        QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255),
    };
    return colours;
}

void ColourPicker::SetColour(const QColor& c) {
    // Rebuilding from the three parts leaves out alpha, and an invalid colour turns black, so
    // colour_ is always valid and opaque.
    colour_ = c.isValid() ? QColor(c.red(), c.green(), c.blue()) : QColor(Qt::black);
    update();
}

void ColourPicker::Pick(int index) {
    QColor chosen;
    const auto& colours = StandardColours();
    if (index >= 0 && index < int(colours.size())) {
        chosen = colours[size_t(index)];
    } else if (index == -1) {
        const std::optional<QColor> c = Dialogs().ChooseColour(colour_);
        // Leaves before SetColour, so a cancelled dialog neither changes the colour nor calls the
        // handler.
        if (!c || !c->isValid()) return;
        chosen = *c;
    } else {
        return;
    }
    SetColour(chosen);
    // The colour is set first, so the handler already sees the new one. While events are held the
    // colour still changes, but the handler is skipped and not called later from here.
    if (onPicked_ && !EventsHeld()) Guard(onPicked_);
}

void ColourPicker::Open() {
    QMenu menu(this);
    const auto& colours = StandardColours();
    for (size_t i = 0; i < colours.size(); ++i) {
        QPixmap swatch(24, 12);
        swatch.fill(colours[i]);
        {
            // The inner block ends the painter before the pixmap is copied into an icon. A
            // one-pixel outline of 23 by 11 covers the edge of the 24 by 12 swatch.
            QPainter p(&swatch);
            p.setPen(Qt::gray);
            p.drawRect(0, 0, 23, 11);
        }
        QAction* a = menu.addAction(QIcon(swatch), QString());
        a->setData(int(i));
    }
    menu.addSeparator();
    QAction* other = menu.addAction(QStringLiteral("其他..."));
    other->setData(-1);
    // exec waits until the menu closes, so a menu on the stack is enough; it returns null when
    // nothing was chosen.
    QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height())));
    if (chosen) Pick(chosen->data().toInt());
}

void ColourPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = false;
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const QRect swatch = field.adjusted(2, 2, -2, -2);
    p.fillRect(swatch, colour_);
    p.setPen(Qt::black);
    // drawRect paints one pixel beyond the given width and height, so the frame is made one
    // smaller to stay on the swatch's edge.
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void ColourPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Open();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ColourPicker::keyPressEvent(QKeyEvent* event) {
    // Up and Down open the menu only together with Alt; alone they go to the base class like other
    // keys.
    if (event->key() == Qt::Key_F4 || event->key() == Qt::Key_Space ||
        ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
         (event->modifiers() & Qt::AltModifier))) {
        Open();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace gui
