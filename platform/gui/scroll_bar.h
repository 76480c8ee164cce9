// A scroll bar that keeps the position the program wrote.
//
// SetPosition stores any value and Position() reads it back unchanged (0 is allowed although
// the range starts at 1); the bar shows it clamped to its range. Code writes raise nothing; the
// changed handler runs once for each change the user makes (arrows, page clicks, the wheel, and
// every step while the thumb is dragged), after Position() has taken the new value. Mouse down/up
// handlers are events.h mouse hooks on the bar (button bits, modifiers, client x/y; false vetoes).
// A disabled bar draws its arrows and trough but no thumb, so it does not look scrollable.
#pragma once

#include <QScrollBar>
#include <functional>

namespace gui {

class ScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ScrollBar(QWidget* parent = nullptr);
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetPosition(int position);
    int Position() const { return position_; }
    void SetMinimum(int m);
    void SetMaximum(int m);
    int Minimum() const { return minimum(); }
    int Maximum() const { return maximum(); }
    void SetEnabled(bool on) { setEnabled(on); }
    bool Enabled() const { return isEnabled(); }

    void SetChangedHandler(std::function<void()> h) { onChanged_ = std::move(h); }
    void SetMouseDownHandler(std::function<bool(int button, int modifiers, int x, int y)> h);
    void SetMouseUpHandler(std::function<bool(int button, int modifiers, int x, int y)> h);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Init();

    int position_ = 0;
    bool codeWrite_ = false;
    bool userPending_ = false;
    std::function<void()> onChanged_;
};

}  // namespace gui
