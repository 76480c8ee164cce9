// The batch frame over the live picture.
#include "camera/preview_frame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/gui/fatal.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/workspace_calls.h"

namespace {

constexpr int kBar = 9;  // bar thickness t
constexpr int kHoldIntervalMs = 5;
// With 5 ms ticks the repeat starts about 50 ms after the press, so a short click moves the frame
// by one pixel only.
constexpr int kRepeatFromTick = 10;

// Cuts toward zero: 170.5 gives 170 and -0.5 gives 0.
int Trunc(double v) { return static_cast<int>(v); }

// Changes the stored corner first, then lets PlacePreviewFrame lay out the bars from it. Nothing
// is clamped here, unlike in a drag.
void MoveFrameBy(int dx, int dy) {
    CameraPreview.frameLeft += dx;
    CameraPreview.frameTop += dy;
    const OutputSize output = CurrentOutputSize();
    PlacePreviewFrame(output.width, output.height);
}

// Moves one pixel at once, then marks the direction as held and restarts the tick count, so that
// each press gets the full delay before OnPreviewMoveTimerTick repeats the step.
void Press(int* held, int dx, int dy) {
    MoveFrameBy(dx, dy);
    *held = 1;
    *PreviewHold().ticks = 0;
    Camera().拍图时钟->SetInterval(kHoldIntervalMs);
}

void Release(int* held) {
    *held = 0;
    *PreviewHold().ticks = 0;
    Camera().拍图时钟->SetInterval(0);
}

// Follows the program's mouse events while a drag lasts. Each event is seen once, at the
// window it arrives at, and always passed on.
class DragTracker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt shows an application-wide filter the same mouse event again for the widgets under the
        // window. Only the QWindow delivery is taken, otherwise one move would be handled several
        // times.
        if (!watched->isWindowType()) return false;
        if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->globalPosition().toPoint();
        DragEvent kind = DragEvent::Other;
        if (event->type() == QEvent::MouseMove) kind = DragEvent::Move;
        // The release of another button stays Other, so it does not end the drag.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            kind = DragEvent::LeftRelease;
        }
        gui::Guard([&] { TrackPreviewFrameDrag(kind, at.x(), at.y()); });
        return false;
    }
};

// Both pointers turn null by themselves if their object is destroyed, so RemoveTracker can test
// them at any time.
QPointer<DragTracker> g_tracker;
QPointer<QWidget> g_grabber;  // the bar that holds the pointer during the drag

void RemoveTracker() {
    if (g_grabber) g_grabber->releaseMouse();
    g_grabber = nullptr;
    if (g_tracker) {
        qApp->removeEventFilter(g_tracker);
        // Deleted later because a left release gets here from inside the tracker's own
        // eventFilter, where deleting at once would destroy the running object.
        g_tracker->deleteLater();
    }
    g_tracker = nullptr;
    CameraPreview.mouseHook = 0;
}

void BeginFromBar(QWidget* bar, int x, int y) {
    BeginPreviewFrameDrag(x, y);
    // The pointer stays with the bar until the release, wherever it goes on the screen.
    if (bar && bar->isVisible()) {
        bar->grabMouse();
        g_grabber = bar;
    }
}

}  // namespace

void CentrePreviewFrame(double videoWidth, double videoHeight, int32_t frameWidth,
                        int32_t frameHeight) {
    // The video area sits at (10, 16) in CameraGroup.
    CameraPreview.frameLeft = Trunc(videoWidth / 2.0 - frameWidth / 2.0 + 10.0);
    CameraPreview.frameTop = Trunc(videoHeight / 2.0 - frameHeight / 2.0 + 16.0);
}

void PlacePreviewFrame(int32_t W, int32_t H) {
    if (CameraPreview.windowOpen != 1 || !CameraWindowLoaded()) return;
    CameraWindowUi& ui = Camera();
    const int L = CameraPreview.frameLeft;
    const int T = CameraPreview.frameTop;
    const int t = kBar;
    gui::Place(ui.拍图画板, L, T, W, H);
    // The left, top and bottom bars leave one free pixel beside the picture area: with L = 170 the
    // left bar starts at 160, is 9 wide and ends at 168. The two extra pixels in the lengths make
    // up for these gaps.
    gui::Place(ui.左标签, L - t - 1, T - t - 1, t, H + 2 * t + 2);
    gui::Place(ui.右标签, L + W + t, T - 6, t, H + 2 * t + 2);
    gui::Place(ui.上标签, L - t - 1, T - t - 1, W + 2 * t + 2, t);
    gui::Place(ui.下标签, L - t - 1, T + H + 1, W + 2 * t + 2, t);
}

void SetPreviewFrameColour(const QColor& colour) {
    if (CameraPreview.windowOpen != 1 || !CameraWindowLoaded()) return;
    CameraWindowUi& ui = Camera();
    // name() gives "#rrggbb" without alpha, so red becomes "background-color: #ff0000;".
    const QString sheet = QStringLiteral("background-color: %1;").arg(colour.name());
    for (QWidget* bar : {static_cast<QWidget*>(ui.左标签), static_cast<QWidget*>(ui.右标签),
                         static_cast<QWidget*>(ui.上标签), static_cast<QWidget*>(ui.下标签)}) {
        bar->setStyleSheet(sheet);
    }
}

QImage CapturePreviewFrame(int32_t width, int32_t height) {
    if (CameraPreview.windowOpen != 1 || !CameraWindowLoaded() || width <= 0 || height <= 0) {
        return QImage();
    }
    CameraWindowUi& ui = Camera();
    const QImage shown = ui.视频设备1->RenderedFrame();
    if (shown.isNull()) return QImage();
    QImage out(width, height, QImage::Format_RGB32);
    // Where the frame reaches beyond the video picture, this window colour remains in the result.
    out.fill(ui.摄像分组框->palette().color(QPalette::Window));
    QPainter p(&out);
    // The frame's corner in the video control's pixels.
    p.drawImage(QPoint(gui::Left(ui.视频设备1) - CameraPreview.frameLeft,
                       gui::Top(ui.视频设备1) - CameraPreview.frameTop),
                shown);
    return out;
}

void OnPreviewUpButtonMouseDown() { Press(PreviewHold().upHeld, 0, -1); }
void OnPreviewDownButtonMouseDown() { Press(PreviewHold().downHeld, 0, 1); }
void OnPreviewLeftButtonMouseDown() { Press(PreviewHold().leftHeld, -1, 0); }
void OnPreviewRightButtonMouseDown() { Press(PreviewHold().rightHeld, 1, 0); }
void OnPreviewUpButtonMouseUp() { Release(PreviewHold().upHeld); }
void OnPreviewDownButtonMouseUp() { Release(PreviewHold().downHeld); }
void OnPreviewLeftButtonMouseUp() { Release(PreviewHold().leftHeld); }
void OnPreviewRightButtonMouseUp() { Release(PreviewHold().rightHeld); }

void OnPreviewMoveTimerTick() {
    // The state holds pointers, so this copy still reads and changes the shared flags and ticks.
    const PreviewHoldState hold = PreviewHold();
    *hold.ticks += 1;
    // Ticks 1 to 9 only count; the tenth is the first to move the frame.
    if (*hold.ticks < kRepeatFromTick) return;
    if (*hold.upHeld == 1) {
        MoveFrameBy(0, -1);
    } else if (*hold.downHeld == 1) {
        MoveFrameBy(0, 1);
    } else if (*hold.leftHeld == 1) {
        MoveFrameBy(-1, 0);
    } else if (*hold.rightHeld == 1) {
        MoveFrameBy(1, 0);
    }
}

void StopPreviewArrows() {
    const PreviewHoldState hold = PreviewHold();
    *hold.upHeld = *hold.downHeld = *hold.leftHeld = *hold.rightHeld = 0;
    // The tick count may keep its value, since the next Press sets it to 0.
    Camera().拍图时钟->SetInterval(0);  // the closing window still has its timer
}

void OnPreviewTopLineMouseDown(int x, int y) { BeginFromBar(Camera().上标签, x, y); }
void OnPreviewLeftLineMouseDown(int x, int y) { BeginFromBar(Camera().左标签, x, y); }
void OnPreviewBottomLineMouseDown(int x, int y) { BeginFromBar(Camera().下标签, x, y); }
void OnPreviewRightLineMouseDown(int x, int y) { BeginFromBar(Camera().右标签, x, y); }

void BeginPreviewFrameDrag(int screenX, int screenY) {
    // The start values stay fixed during the drag, and each move is measured from them and not
    // from the move before.
    CameraPreview.dragActive = 1;
    CameraPreview.dragStartCursorX = screenX;
    CameraPreview.dragStartCursorY = screenY;
    CameraPreview.dragStartLeft = CameraPreview.frameLeft;
    CameraPreview.dragStartTop = CameraPreview.frameTop;
    // A press during a running drag reuses the tracker; a second filter would handle each move
    // twice.
    if (!g_tracker) {
        g_tracker = new DragTracker;
        qApp->installEventFilter(g_tracker);
    }
    CameraPreview.mouseHook = 1;
}

void TrackPreviewFrameDrag(DragEvent event, int screenX, int screenY) {
    // Handled before the window checks, so that the filter and the grab go even when the camera
    // window is no longer loaded.
    if (event == DragEvent::LeftRelease) {
        RemoveTracker();
        CameraPreview.dragActive = 0;
        return;
    }
    if (event != DragEvent::Move || CameraPreview.dragActive != 1) return;
    if (CameraPreview.windowOpen != 1 || !CameraWindowLoaded()) return;
    const OutputSize output = CurrentOutputSize();
    CameraWindowUi& ui = Camera();
    // With the drag begun at cursor x 500 and frame left 170, a cursor at 530 gives 200. As the
    // sum starts from the drag's beginning, a frame held at a limit takes up its old offset to the
    // cursor when that comes back.
    double l = Trunc(screenX - CameraPreview.dragStartCursorX + CameraPreview.dragStartLeft);
    double m = Trunc(screenY - CameraPreview.dragStartCursorY + CameraPreview.dragStartTop);
    const double groupWidth = gui::Width(ui.摄像分组框);
    const double groupHeight = gui::Height(ui.摄像分组框);
    if (l < 11 - kNumberTolerance) l = 11;
    // In a group 700 wide a frame of 320 stops at 700 - 320 - 16 = 364. This limit is applied
    // after the left one, so it wins when the frame is too wide for both.
    if (l > groupWidth - output.width - 16 + kNumberTolerance) l = groupWidth - output.width - 16;
    if (m < 17 - kNumberTolerance) m = 17;
    if (m > groupHeight - output.height - 12 + kNumberTolerance)
        m = groupHeight - output.height - 12;
    CameraPreview.frameLeft = Trunc(l);
    CameraPreview.frameTop = Trunc(m);
    PlacePreviewFrame(output.width, output.height);
}

void EndPreviewFrameDrag() {
    // Does no harm without a drag, as RemoveTracker skips null pointers.
    RemoveTracker();
    CameraPreview.dragActive = 0;
}
