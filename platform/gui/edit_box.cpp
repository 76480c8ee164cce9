// Edit boxes with the framework's change, character, spin and focus rules.
#include "platform/gui/edit_box.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QValidator>

#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"
#include "platform/text/text.h"

namespace gui {
namespace {

// Full-width forms count as their ASCII letters.
QChar Folded(QChar c) {
    const char16_t u = c.unicode();
    // Maps U+FF01..U+FF5E onto 0x21..0x7E by a fixed offset: full-width 1 is 0xFF11, and 0xFF11 -
    // 0xFF01 + 0x21 = 0x31, '1'. The ideographic space lies outside that block and needs its own
    // case.
    if (u >= 0xFF01 && u <= 0xFF5E) return QChar(char16_t(u - 0xFF01 + 0x21));
    if (u == 0x3000) return QChar(u' ');
    return c;
}

// Pasted or dropped text reaches a numeric box only when every character is one it takes;
// what the program writes is never refused.
class CharacterRule : public QValidator {
public:
    CharacterRule(EditBox* box, std::function<bool(QChar)> accepts)
        : QValidator(box), accepts_(std::move(accepts)) {}
    State validate(QString& text, int&) const override {
        // Characters are judged one by one and the result is never Intermediate, so an empty text
        // passes, and so does "1-2" in a numeric box.
        for (QChar c : text) {
            if (!accepts_(c)) return Invalid;
        }
        return Acceptable;
    }

private:
    std::function<bool(QChar)> accepts_;
};

}  // namespace

EditBox::EditBox(QWidget* parent) : QLineEdit(parent) {
    // The rule asks Accepts() at each check, so setMode() takes effect without a new validator.
    // The box owns the validator as its QObject parent.
    setValidator(new CharacterRule(this, [this](QChar c) { return codeWrite_ || Accepts(c); }));
    // Silent during SetTextFromCode(), which raises the handler itself; otherwise a changed text
    // would raise it twice.
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
        if (!codeWrite_) RaiseChange();
    });
}

EditBox::~EditBox() {
    // As a sibling the arrow pair belongs to the parent and would outlive the box; as a child it
    // is deleted by Qt. The QPointer reads null if the parent has already destroyed the pair.
    if (arrows_ && arrows_->parentWidget() != this) delete arrows_;
}

void EditBox::RaiseChange() {
    // A change made while events are held is dropped here, not queued for later.
    if (EventsHeld() || !onChange_) return;
    Guard(onChange_);
}

void EditBox::SetTextFromCode(const QString& text) {
    codeWrite_ = true;
    setText(text);
    // Cleared before the handler runs, so that edits the handler makes through setText() are
    // reported as usual.
    codeWrite_ = false;
    RaiseChange();
}

int32_t EditBox::IntValue() const { return Int32OfText(text().toStdString()); }

double EditBox::DoubleValue() const { return NumberOfText(text().toStdString()); }

QString EditBox::NormalisedText() const {
    switch (mode_) {
    case Integer32: {
        const int32_t v = IntValue();
        return v == 0 ? QString() : QString::number(v);
    }
    case Double: {
        const double v = DoubleValue();
        return v == 0 ? QString() : QString::fromStdString(FormatG13(v));
    }
    case Text:
    default:
        return text();
    }
}

bool EditBox::Accepts(QChar c) const {
    if (mode_ == Text) return true;
    // Folding serves only the test; the caller inserts the character as it came, so a full-width
    // digit stays full-width in the text.
    const QChar f = Folded(c);
    if (f >= QLatin1Char('0') && f <= QLatin1Char('9')) return true;
    if (f == QLatin1Char('-')) return true;
    return mode_ == Double && f == QLatin1Char('.');
}

QString EditBox::FilterTyped(const QString& typed) {
    QString out;
    for (QChar c : typed) {
        int ch = c.unicode();
        if (onChar_ && !EventsHeld()) ch = Guard([&] { return onChar_(ch); });
        // The handler's answer is tested, not the typed character: in a Double box a handler that
        // turns ',' (44) into '.' (46) gets its point inserted, though ',' itself would be
        // refused.
        if (ch <= 0 || ch > 0xFFFF) continue;
        const QChar use{static_cast<char16_t>(ch)};
        if (!Accepts(use)) continue;
        out += use;
    }
    return out;
}

void EditBox::keyPressEvent(QKeyEvent* event) {
    // The arrow keys are consumed even when no spin handler is set. Shift does not prevent
    // spinning; Ctrl and Alt do.
    if (spinArrows_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        Spin(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
        // Enter, Backspace and the like reach the character handler too; a 0 drops them.
        if (onChar_ && !EventsHeld() && !typed.isEmpty() && typed.at(0).unicode() < 32) {
            const int ch = typed.at(0).unicode();
            // Only 0 has an effect here; any other answer leaves the original key to QLineEdit, so
            // a control key can be dropped but not replaced.
            const int use = Guard([&] { return onChar_(ch); });
            if (use == 0) {
                event->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString keep = FilterTyped(typed);
    if (keep.isEmpty()) {
        event->accept();
        return;
    }
    if (keep == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The event still carries the original text, so the filtered text is inserted directly,
    // replacing any selection.
    insert(keep);
    event->accept();
}

void EditBox::inputMethodEvent(QInputMethodEvent* event) {
    // Text still being composed passes unfiltered; the character handler sees it only once it is
    // committed.
    if (event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    const QString keep = FilterTyped(event->commitString());
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(keep, event->replacementStart(), event->replacementLength());
    // Sent even when every character was dropped, so that the preedit text and the replacement
    // range are still processed.
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}

void EditBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (onFocus_ && !EventsHeld()) Guard(onFocus_);
}

void EditBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (mode_ != Text && !EventsHeld()) {
        const QString normal = NormalisedText();
        // codeWrite_ is false here, so textChanged reaches RaiseChange(). "0" becomes an empty
        // text and is written; "12" normalises to itself and is left alone.
        if (normal != text()) setText(normal);  // raises the change handler once
    }
}

void EditBox::Spin(int step) {
    if (onSpin_ && !EventsHeld()) Guard([&] { onSpin_(step); });
}

void EditBox::setSpinArrows(bool on) {
    spinArrows_ = on;
    // The pair is built once; later calls only show or hide it through PlaceArrows().
    if (on && !arrows_) {
        arrows_ = new QWidget(parentWidget() ? parentWidget() : this);
        up_ = new QToolButton(arrows_);
        down_ = new QToolButton(arrows_);
        for (QToolButton* b : {up_, down_}) {
            b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
            // Clicking an arrow must not take the focus from the box, or focusOutEvent() would
            // normalise the text in the middle of editing.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRepeat(true);
            b->setCursor(Qt::ArrowCursor);
            b->setStyleSheet(
                QStringLiteral("QToolButton { border: 1px solid #a0a0a0; padding: 0; }"));
        }
        connect(up_, &QToolButton::clicked, this, [this] { Spin(1); });
        connect(down_, &QToolButton::clicked, this, [this] { Spin(-1); });
    }
    PlaceArrows();
}

void EditBox::PlaceArrows() {
    if (!arrows_) return;
    const int w = 13;
    if (arrows_->parentWidget() == this) {
        // The margin keeps text from running under the buttons. In a box 100 wide they start at
        // 100 - 13 - 1 = 86, leaving one pixel at the right edge.
        setTextMargins(0, 0, spinArrows_ ? w : 0, 0);
        arrows_->setGeometry(width() - w - 1, 0, w, height());
    } else {
        // x() and y() are already in the shared parent's coordinates, so no mapping is needed.
        arrows_->setGeometry(x() + width(), y(), w, height());
        arrows_->raise();
    }
    const int h = std::max(1, arrows_->height() / 2);
    up_->setGeometry(0, 0, w, h);
    // The lower button takes the odd pixel: a height of 21 splits into 10 and 11.
    down_->setGeometry(0, h, w, arrows_->height() - h);
    // isVisibleTo() ignores whether the parent itself is shown yet, so the pair can be prepared
    // before the window appears.
    arrows_->setVisible(spinArrows_ &&
                        (arrows_->parentWidget() == this || isVisibleTo(parentWidget())));
}

bool EditBox::event(QEvent* event) {
    // QLineEdit handles the event before the arrows are placed from the box's current state.
    const bool result = QLineEdit::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        PlaceArrows();
        break;
    case QEvent::ParentChange:
        // A pair created inside a parentless box stays inside it. A sibling pair moves to the new
        // parent; setParent() hides it, and PlaceArrows() then restores its visibility.
        if (arrows_ && arrows_->parentWidget() != this && parentWidget())
            arrows_->setParent(parentWidget());
        PlaceArrows();
        break;
    default:
        break;
    }
    return result;
}

}  // namespace gui
