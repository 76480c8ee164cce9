// An edit box with the change, character, spin and focus handlers of the window framework.
//
// - SetTextFromCode(text) raises the change handler exactly once, also when the text is
//   unchanged. Each change typed by the user raises it once. setText() (Qt's own) raises it
//   only when the text changes.
// - The character handler sees every typed character (its Unicode value) and returns the
//   character to use; 0 drops it. Numeric boxes then take only digits, '-' and, for Double,
//   '.' (full-width forms count as their ASCII letters); text pasted or dropped into a numeric
//   box is refused whole when it holds any other character.
// - On losing the focus a numeric box's text is normalised: the number of the text
//   (Int32OfText / NumberOfText, "%.13g"), 0 shown as an empty box. The change handler runs if
//   the text changes by it.
// - Spin arrows (spinArrows property, off by default): a small up/down button pair just outside
//   the box's right edge (a sibling in the same parent, kept above the other siblings and
//   following the box's place and visibility; inside the box when it has no parent) and the
//   Up/Down keys report +1 / -1 to the spin handler and change nothing.
// - Handlers are set with the Set...Handler functions; they run through gui::Guard and not
//   while events are held (HoldEvents).
// - In a .ui file: <property name="mode"><enum>gui::EditBox::Integer32</enum></property>,
//   <property name="spinArrows"><bool>true</bool></property>.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QToolButton;

namespace gui {

class EditBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode)
    Q_PROPERTY(bool spinArrows READ spinArrows WRITE setSpinArrows)

public:
    enum Mode { Text, Integer32, Double };
    Q_ENUM(Mode)

    explicit EditBox(QWidget* parent = nullptr);
    ~EditBox() override;

    Mode mode() const { return mode_; }
    void setMode(Mode m) { mode_ = m; }
    bool spinArrows() const { return spinArrows_; }
    void setSpinArrows(bool on);
    // The widget holding the spin arrows (a sibling of the box), or nullptr without arrows; for
    // hooks that should treat the arrows as part of the box.
    QWidget* SpinArrowsWidget() const { return arrows_; }

    // The text written by the program: raises the change handler exactly once.
    void SetTextFromCode(const QString& text);
    // The number of the text, saturated to 32 bits (truncating toward zero).
    int32_t IntValue() const;
    double DoubleValue() const;
    // The normalised text of a numeric box (what focus loss writes); the text itself for Text.
    QString NormalisedText() const;

    void SetChangeHandler(std::function<void()> h) { onChange_ = std::move(h); }
    void SetCharHandler(std::function<int(int ch)> h) { onChar_ = std::move(h); }
    void SetSpinHandler(std::function<void(int step)> h) { onSpin_ = std::move(h); }
    void SetFocusHandler(std::function<void()> h) { onFocus_ = std::move(h); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RaiseChange();
    void Spin(int step);
    QString FilterTyped(const QString& typed);
    bool Accepts(QChar c) const;

    Mode mode_ = Text;
    bool spinArrows_ = false;
    bool codeWrite_ = false;
    void PlaceArrows();

    QPointer<QWidget> arrows_;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    std::function<void()> onChange_;
    std::function<int(int)> onChar_;
    std::function<void(int)> onSpin_;
    std::function<void()> onFocus_;
};

}  // namespace gui
