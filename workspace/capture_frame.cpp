// The capture frame: its outline on the view, the hidden panel kept on it, and the four arrow
// buttons that move it by a pixel per press and keep moving it while held.
#include "workspace/capture_frame.h"

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <utility>

#include "platform/gui/dialogs.h"
#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/text_tool.h"

namespace {

// The timer of a held arrow button asks for 5 ms; from the tenth tick on, every tick moves.
constexpr int kHoldIntervalMs = 5;
constexpr int kTicksBeforeRepeat = 10;

using HeldFlag = int HoldRepeatRecord::*;

// One pixel step of a frame coordinate; the frame is unbounded, but a step never wraps around.
int32_t Step(int32_t value, int delta) { return Int32OfNumber(static_cast<double>(value) + delta); }

// Keeps CapturePanel on the frame, copies the picture over the old outline, draws the outline.
void RedrawMovedFrame() {
    PlaceCapturePanel();
    RefreshViewPanel();
}

void StopHold(HeldFlag flag) {
    HoldRepeat.*flag = 0;
    HoldRepeat.ticks = 0;
    Main().截图时钟->SetInterval(0);
}

// A button that loses the mouse without a release (another window taking the pointer or the
// activation, the button hidden or disabled) never gets its release; the hold ends then.
class ArrowButtonWatcher : public QObject {
public:
    ArrowButtonWatcher(QObject* parent, HeldFlag flag) : QObject(parent), flag_(flag) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::UngrabMouse:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            if (HoldRepeat.*flag_ == 1) {
                StopHold(flag_);
            }
            break;
        case QEvent::EnabledChange:
            if (HoldRepeat.*flag_ == 1 && !static_cast<QWidget*>(watched)->isEnabled()) {
                StopHold(flag_);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HeldFlag flag_;
};

bool PressArrow(int dx, int dy, HeldFlag flag) {
    if (PictureView.hasPicture == 0) {
        gui::Dialogs().MessageBox(QStringLiteral("请打开一张图片或拍照一幅图象再进行操作。"),
                                  QStringLiteral("提示"), gui::Buttons::Ok, gui::Icon::None);
        return false;
    }
    if (EditTools.textOn == 1) {
        CommitPendingText();
    }
    CaptureFrame.left = Step(CaptureFrame.left, dx);
    CaptureFrame.top = Step(CaptureFrame.top, dy);
    RedrawMovedFrame();
    HoldRepeat.*flag = 1;
    HoldRepeat.ticks = 0;
    Main().截图时钟->SetInterval(kHoldIntervalMs);
    return true;
}

void ReleaseArrow(HeldFlag flag) {
    StopHold(flag);
    gui::Focus(Main().可视画板);
}

}  // namespace

void WatchFrameArrowButtons() {
    MainWindowUi& ui = Main();
    const std::pair<QWidget*, HeldFlag> buttons[] = {
        {ui.上移按钮, &HoldRepeatRecord::frameUpHeld},
        {ui.下移按钮, &HoldRepeatRecord::frameDownHeld},
        {ui.左移按钮, &HoldRepeatRecord::frameLeftHeld},
        {ui.右移按钮, &HoldRepeatRecord::frameRightHeld},
    };
    for (const auto& [button, flag] : buttons) {
        button->installEventFilter(new ArrowButtonWatcher(button, flag));
    }
}

void DrawCaptureFrame() {
    if (PictureView.hasPicture == 0) {
        return;
    }
    MainWindowUi& ui = Main();
    const int x1 = Int32OfNumber(static_cast<double>(CaptureFrame.left) - 1);
    const int y1 = Int32OfNumber(static_cast<double>(CaptureFrame.top) - 1);
    const int x2 = Int32OfNumber(static_cast<double>(CaptureFrame.left) + CaptureFrame.width + 1);
    const int y2 = Int32OfNumber(static_cast<double>(CaptureFrame.top) + CaptureFrame.height + 1);
    gui::DrawingPanel* view = ui.可视画板;
    view->setPenColour(ui.采集框颜色选择器->Colour());
    view->setPenWidth(0);
    view->Line(x1, y1, x2, y1);  // top
    view->Line(x1, y2, x2, y2);  // bottom
    view->Line(x1, y1, x1, y2);  // left
    view->Line(x2, y1, x2, y2);  // right
}

void PlaceCapturePanel() {
    QWidget* panel = Main().截图画板;
    gui::SetLeft(panel, CaptureFrame.left);
    gui::SetTop(panel, CaptureFrame.top);
    gui::SetWidth(panel, CaptureFrame.width);
    gui::SetHeight(panel, CaptureFrame.height);
}

bool OnFrameUpButtonMouseDown(int, int, int) {
    return PressArrow(0, -1, &HoldRepeatRecord::frameUpHeld);
}
bool OnFrameDownButtonMouseDown(int, int, int) {
    return PressArrow(0, 1, &HoldRepeatRecord::frameDownHeld);
}
bool OnFrameLeftButtonMouseDown(int, int, int) {
    return PressArrow(-1, 0, &HoldRepeatRecord::frameLeftHeld);
}
bool OnFrameRightButtonMouseDown(int, int, int) {
    return PressArrow(1, 0, &HoldRepeatRecord::frameRightHeld);
}

void OnFrameUpButtonMouseUp(int, int, int) { ReleaseArrow(&HoldRepeatRecord::frameUpHeld); }
void OnFrameDownButtonMouseUp(int, int, int) { ReleaseArrow(&HoldRepeatRecord::frameDownHeld); }
void OnFrameLeftButtonMouseUp(int, int, int) { ReleaseArrow(&HoldRepeatRecord::frameLeftHeld); }
void OnFrameRightButtonMouseUp(int, int, int) { ReleaseArrow(&HoldRepeatRecord::frameRightHeld); }

void OnFrameMoveTimerTick() {
    if (PictureView.hasPicture == 0) {
        Main().截图时钟->SetInterval(0);
        return;
    }
    if (HoldRepeat.ticks < INT32_MAX) {
        HoldRepeat.ticks += 1;
    }
    if (HoldRepeat.ticks < kTicksBeforeRepeat) {
        return;
    }
    if (HoldRepeat.frameUpHeld == 1) {
        CaptureFrame.top = Step(CaptureFrame.top, -1);
    } else if (HoldRepeat.frameDownHeld == 1) {
        CaptureFrame.top = Step(CaptureFrame.top, 1);
    } else if (HoldRepeat.frameLeftHeld == 1) {
        CaptureFrame.left = Step(CaptureFrame.left, -1);
    } else if (HoldRepeat.frameRightHeld == 1) {
        CaptureFrame.left = Step(CaptureFrame.left, 1);
    } else {
        return;
    }
    RedrawMovedFrame();
}
