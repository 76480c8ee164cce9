// A one-part status bar.
#include "platform/gui/status_bar.h"

#include <QLabel>
#include <QResizeEvent>

namespace gui {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Plain text keeps a string such as "<b>" from being read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setIndent(2);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the bar is one control to the mouse
    label_->setGeometry(rect());
}

// Text for a part other than 0 is dropped, and PartText gives an empty string for it.
void StatusBar::SetPartText(int part, const QString& text) {
    if (part == 0) label_->setText(text);
}

QString StatusBar::PartText(int part) const { return part == 0 ? label_->text() : QString(); }

void StatusBar::resizeEvent(QResizeEvent* event) {
    // Two pixels stay free above the label; a bar 1 pixel high gives height 0, not -1.
    label_->setGeometry(0, 2, width(), std::max(0, height() - 2));
    QWidget::resizeEvent(event);
}

}  // namespace gui
