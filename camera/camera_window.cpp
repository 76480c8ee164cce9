// CameraWindow: building it from its layout, the one table that binds its events to the
// handlers, its opening, layout and closing.
#include "camera/camera_window.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <cstdlib>

#include "camera/batch_calls.h"
#include "camera/batch_settings_file.h"
#include "camera/excel_calls.h"
#include "camera/preview_frame.h"
#include "camera/records.h"
#include "camera/snapshot.h"
#include "platform/gui/events.h"
#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/workspace_calls.h"

namespace {

CameraWindowUi g_ui;
// Becomes null by itself when the window is deleted, while the plain pointers in g_ui keep their
// old values. Test this, or CameraWindowLoaded, before using a control.
QPointer<CameraWindow> g_window;
bool g_keepingAspect = false;  // OnCameraWindowResized is writing the size that keeps the aspect

constexpr int kPreviewRateMs = 60;

// floor, where a value less than 1e-12 below a whole number counts as that number.
double FloorWhole(double v) { return std::floor(v + 1e-12); }
int Trunc(double v) { return static_cast<int>(v); }

using Mouse = void (*)();

void LeftDown(QWidget* w, Mouse handler) {
    gui::OnMouseDown(w, [handler](int button, int, int, int) {
        if (button == gui::kLeftButton) handler();
        return true;
    });
}
void LeftUp(QWidget* w, Mouse handler) {
    gui::OnMouseUp(w, [handler](int button, int, int, int) {
        if (button == gui::kLeftButton) handler();
        return true;
    });
}

void WireEvents(CameraWindow* w) {
    CameraWindowUi& ui = g_ui;

    // The window.
    w->SetCreatedHandler(OnCameraWindowCreated);
    w->SetResizedHandler(OnCameraWindowResized);
    w->SetDestroyedHandler(OnCameraWindowDestroy);

    // The buttons beside the video.
    gui::OnClicked(ui.设备参数按钮, OnDeviceSettingsButtonClick);
    gui::OnClicked(ui.视频格式按钮, OnVideoFormatButtonClick);
    gui::OnClicked(ui.速拍设置按钮, OnBatchSettingsButtonClick);
    gui::OnClicked(ui.拍照按钮, OnShootButtonClick);
    gui::OnKeyDown(ui.拍照按钮, OnShootButtonKeyDown);
    gui::OnClicked(ui.批量速拍选择框, OnBatchModeCheckToggled);
    // A camera that stops (unplugged, its source ended) gives the retry state, in batch mode as
    // in single mode.
    QObject::connect(ui.视频设备1, &capture::VideoDevice::Stopped, w, OnCameraStopped);

    // The batch frame's arrow pad and its timer.
    LeftDown(ui.拍图上移按钮, OnPreviewUpButtonMouseDown);
    LeftDown(ui.拍图下移按钮, OnPreviewDownButtonMouseDown);
    LeftDown(ui.拍图左移按钮, OnPreviewLeftButtonMouseDown);
    LeftDown(ui.拍图右移按钮, OnPreviewRightButtonMouseDown);
    LeftUp(ui.拍图上移按钮, OnPreviewUpButtonMouseUp);
    LeftUp(ui.拍图下移按钮, OnPreviewDownButtonMouseUp);
    LeftUp(ui.拍图左移按钮, OnPreviewLeftButtonMouseUp);
    LeftUp(ui.拍图右移按钮, OnPreviewRightButtonMouseUp);
    ui.拍图时钟->SetTickHandler(OnPreviewMoveTimerTick);

    // The batch frame's bars: a press starts a drag.
    const auto bar = [](QWidget* line, void (*handler)(int, int)) {
        gui::OnMouseDown(line, [line, handler](int button, int, int x, int y) {
            if (button == gui::kLeftButton) {
                const QPoint screen = line->mapToGlobal(QPoint(x, y));
                handler(screen.x(), screen.y());
            }
            return true;
        });
    };
    bar(ui.上标签, OnPreviewTopLineMouseDown);
    bar(ui.左标签, OnPreviewLeftLineMouseDown);
    bar(ui.下标签, OnPreviewBottomLineMouseDown);
    bar(ui.右标签, OnPreviewRightLineMouseDown);
}

void Build(CameraWindow* w) {
    g_ui.setupUi(w);
    g_ui.window = w;
    // Created after setupUi and before WireEvents, which sets the tick handler through this
    // pointer.
    g_ui.拍图时钟 = new gui::Timer(w);
    const QString song = QStringLiteral("宋体");
    g_ui.标签1->setFont(gui::LayoutFont(song, 20, true));
    g_ui.标签2->setFont(gui::LayoutFont(song, 16));
    WireEvents(w);
}

void SetShown(std::initializer_list<QWidget*> widgets, bool shown) {
    for (QWidget* widget : widgets) widget->setVisible(shown);
}

}  // namespace

// Qt leaves this window out when it decides whether the last window has closed, so closing it does
// not end the program.
CameraWindow::CameraWindow() { setAttribute(Qt::WA_QuitOnClose, false); }

CameraWindowUi& Camera() { return g_ui; }

// A window that is closing counts as not loaded although its pointer is still set:
// LoadCameraWindow then builds a new one, and a late camera signal is ignored.
bool CameraWindowLoaded() { return g_window && !g_window->Closing(); }

CameraWindow* LoadCameraWindow() {
    // A window still loaded is shown and activated, nothing built.
    if (!CameraWindowLoaded()) {
        gui::RegisterFontSubstitutions();
        g_window = new CameraWindow;
    }
    CameraWindow* w = g_window;
    w->Load([w](gui::FormWindow*) { Build(w); });
    return w;
}

void OnMenuShoot() { LoadCameraWindow(); }

// Works out the video area for the frame plus 60 pixels each way, at the camera's aspect, then
// sizes the window around it. A side that has just changed and no longer fits leads, and the other
// follows; otherwise the area is fitted afresh and may shrink. The area is returned even without a
// window.
VideoArea SizeCameraWindowForFrame(FrameSide changed, int32_t frameWidth, int32_t frameHeight) {
    CameraWindow* w = g_ui.window;
    const FrameExcess e = WindowFrameExcess();
    const double fw = frameWidth + 60.0;
    const double fh = frameHeight + 60.0;
    const double a = CameraPreview.videoAspect;
    double W = 0;
    double H = 0;
    // None also keeps the two tests below from reaching through a null window pointer.
    if (!w || !CameraWindowLoaded()) changed = FrameSide::None;  // no window to compare with
    if (changed == FrameSide::Width &&
        fw - (w->OuterWidth() - 163.0 - e.width) > kNumberTolerance) {
        W = fw;
        H = Trunc(W * a);
    } else if (changed == FrameSide::Height &&
               fh - (w->OuterHeight() - 90.0 - e.height) > kNumberTolerance) {
        H = fh;
        W = Trunc(H / a);
    } else if (fh / fw - a > kNumberTolerance) {
        // The frame is taller than the aspect allows, so the height leads. At aspect 0.75 a 358 x
        // 441 frame gives H 501 and W 668; a 100 x 100 frame falls to the floor, 309 high and 412
        // wide.
        H = fh - 309.0 > kNumberTolerance ? fh : 309.0;
        W = Trunc(H / a);
    } else {
        W = fw - 412.0 > kNumberTolerance ? fw : 412.0;
        H = Trunc(W * a);
    }
    if (CameraWindowLoaded()) {
        w->SetOuterSize(Trunc(W + e.width + 163.0), w->OuterHeight());
        // A changed width has already run OnCameraWindowResized, which set a height from it. This
        // write restores a pixel lost to rounding there: at aspect 0.75, H 500 gives W 666, from
        // which the handler makes 499.
        w->SetOuterSize(w->OuterWidth(), Trunc(H + e.height + 90.0));
    }
    return VideoArea{W, H};
}

bool ConnectLastDriver() {
    capture::VideoDevice* video = g_ui.视频设备1;
    video->ConnectDriver(video->DriverCount());
    // The device's own state: a failed connect leaves the old driver number behind.
    return video->Connected();
}

void OnCameraStopped() {
    if (CameraWindowLoaded()) ShowConnectionState(false);
}

void ShowConnectionState(bool connected) {
    CameraWindowUi& ui = g_ui;
    const bool batch = BatchSession.batchModeOn == 1;
    if (!connected) {
        SetShown({ui.标签1, ui.标签2}, true);
        // The bars and arrows go whatever the batch mode. The session's mode itself is not
        // touched, so the next successful connection brings them back.
        SetShown({ui.视频设备1, ui.设备参数按钮, ui.视频格式按钮, ui.批量速拍选择框, ui.上标签,
                  ui.下标签, ui.左标签, ui.右标签, ui.速拍设置按钮, ui.拍图左移按钮,
                  ui.拍图右移按钮, ui.拍图上移按钮, ui.拍图下移按钮},
                 false);
        ui.拍照按钮->setText(QString::fromUtf8(kCaptionRetry));
        return;
    }
    ui.拍照按钮->setText(QString::fromUtf8(kCaptionConnected));
    SetShown({ui.标签1, ui.标签2}, false);
    SetShown({ui.视频设备1, ui.设备参数按钮, ui.视频格式按钮, ui.批量速拍选择框}, true);
    SetShown({ui.上标签, ui.下标签, ui.左标签, ui.右标签}, batch);
    ui.批量速拍选择框->setChecked(batch);
    SetShown({ui.速拍设置按钮, ui.拍图左移按钮, ui.拍图右移按钮, ui.拍图上移按钮, ui.拍图下移按钮},
             batch);
    ui.视频设备1->SetPreviewRate(kPreviewRateMs);
    ui.视频设备1->SetPreview(true);
}

void OnCameraWindowCreated() {
    CameraWindowUi& ui = g_ui;
    CameraWindow* w = ui.window;
    CameraPreview.windowOpen = 1;
    const OutputSize output = CurrentOutputSize();
    // The camera is not connected yet, so this uses the aspect last known; MeasureVideoAspect
    // corrects it below.
    const VideoArea area = SizeCameraWindowForFrame(FrameSide::None, output.width, output.height);
    if (QWidget* main = MainWindowWidget()) {
        const QPoint at = main->frameGeometry().topLeft();
        w->SetPosition(at.x() + 100, at.y() + 60);
    }
    const bool connected = ConnectLastDriver();
    ShowConnectionState(connected);
    if (connected && BatchSession.batchModeOn == 1) {
        if (BatchSettings.keepSettings == 1) {
            const OutputSizeTexts texts = CurrentOutputSizeTexts();
            WriteBatchFrameKeys(texts.width, texts.height, texts.jpgKb);
        }
        CentrePreviewFrame(area.width, area.height, output.width, output.height);
        PlacePreviewFrame(output.width, output.height);
    }
    if (connected) MeasureVideoAspect();
    SetPreviewFrameColour(CurrentFrameColour());
    // The next resize compares against these to see which side moved.
    CameraPreview.lastWindowWidth = w->OuterWidth();
    CameraPreview.lastWindowHeight = w->OuterHeight();
}

void OnCameraWindowResized() {
    CameraWindowUi& ui = g_ui;
    CameraWindow* w = ui.window;
    const FrameExcess e = WindowFrameExcess();
    const double a = CameraPreview.videoAspect;
    const int Ww = w->OuterWidth();
    const int Wh = w->OuterHeight();
    const int dW = Ww - CameraPreview.lastWindowWidth;
    const int dH = Wh - CameraPreview.lastWindowHeight;
    // The size written here raises this handler again at once; that nested run lays the
    // controls out for the new size but writes no size of its own. (Letting it decide again
    // would take the other side's floor back and forth, and the window would shrink by a pixel
    // at every layout for aspects such as 0.5625.)
    if (!g_keepingAspect) {
        g_keepingAspect = true;
        // The side that moved more leads, and a tie goes to the width. When MeasureVideoAspect
        // calls without a size change, both differences are 0 and the height follows the new
        // aspect.
        if (std::abs(dW) - std::abs(dH) >= -kNumberTolerance) {
            // With 668 pixels of video width, aspect 0.5625 gives 375.75, so 375, and an outer
            // height of 465 plus the frame excess. FloorWhole keeps a product that rounding left
            // just under a whole number from losing a pixel.
            w->SetOuterSize(Ww, Trunc(FloorWhole((Ww - e.width - 163.0) * a) + e.height + 90.0));
        } else {
            w->SetOuterSize(Trunc(FloorWhole((Wh - e.height - 90.0) / a) + e.width + 163.0), Wh);
        }
        g_keepingAspect = false;
    }
    CameraPreview.lastWindowWidth = w->OuterWidth();
    CameraPreview.lastWindowHeight = w->OuterHeight();

    // The margins add up to those of the sizing code: 141 + 22 is 163 across and 63 + 27 is 90
    // down. Changing one alone would make the video area differ from the size that keeps the
    // aspect.
    const int groupWidth = w->OuterWidth() - e.width - 141;
    const int groupHeight = w->OuterHeight() - e.height - 63;
    gui::Place(ui.摄像分组框, 4, 4, groupWidth, groupHeight);
    gui::Place(ui.视频设备1, 10, 16, groupWidth - 22, groupHeight - 27);
    gui::SetTop(ui.批量速拍选择框, groupHeight + 7);
    const int x = groupWidth + 11;
    gui::SetLeft(ui.设备参数按钮, x);
    gui::SetLeft(ui.视频格式按钮, x);
    gui::SetLeft(ui.速拍设置按钮, x);
    gui::Move(ui.拍照按钮, x, groupHeight + 22 - 78);

    const int A = Trunc(gui::Left(ui.拍照按钮) + 58.0);
    // Halving makes the arrow pad move down one pixel for every two the shoot button does. A
    // button top of 300 gives B 195, so the arrows' tops are 149, 181 and 209.
    const int B = Trunc((gui::Top(ui.拍照按钮) + 91.0) / 2.0);
    gui::Move(ui.拍图左移按钮, A - 46, B - 14);
    gui::Move(ui.拍图右移按钮, A + 14, B - 14);
    gui::Move(ui.拍图上移按钮, A - 14, B - 46);
    gui::Move(ui.拍图下移按钮, A - 14, B + 14);

    const OutputSize output = CurrentOutputSize();
    CentrePreviewFrame(gui::Width(ui.视频设备1), gui::Height(ui.视频设备1), output.width,
                       output.height);
    PlacePreviewFrame(output.width, output.height);
}

bool OnShootButtonKeyDown(int, int) { return true; }

void MeasureVideoAspect() {
    const QImage frame = g_ui.视频设备1->CurrentFrame();
    const double w = frame.width();
    const double h = frame.height();
    // Without a frame both sides are 0 and the known aspect stays. A 1280 x 720 frame gives 0.5625
    // against 0.75, and the layout is run by hand because no resize has happened.
    if (w > 0 && h > 0 && std::fabs(h / w - CameraPreview.videoAspect) > kNumberTolerance) {
        CameraPreview.videoAspect = h / w;
        OnCameraWindowResized();
    }
}

void OnCameraWindowDestroy() {
    CloseExcelNamingWindow();
    CameraPreview.windowOpen = 0;
    ExcelNaming.windowOpen = 0;
    ExcelNaming.fileImported = 0;
    // TakeBatchShot names photos from this text in mode 4, so a cell chosen in this window must
    // not carry over to the next one.
    ExcelNaming.cellText.clear();
    EndPreviewFrameDrag();
    StopPreviewArrows();
    SwitchCameraPreviewOff();
    // The device is released only after the drag, the arrows and the preview have been stopped.
    g_ui.视频设备1->Release();
}

void OnDeviceSettingsButtonClick() {
    capture::VideoDevice* video = g_ui.视频设备1;
    if (video->HasSourceDialog()) video->ShowSourceDialog();
}

void OnVideoFormatButtonClick() {
    capture::VideoDevice* video = g_ui.视频设备1;
    if (video->HasFormatDialog()) video->ShowFormatDialog();
    // A camera that would take neither the new format nor its old one again is gone.
    if (!video->Connected()) ShowConnectionState(false);
    if (CameraPreview.windowOpen == 1) MeasureVideoAspect();
}

void SwitchCameraPreviewOff() {
    // Tests g_window and not CameraWindowLoaded, because OnCameraWindowDestroy calls this too, and
    // a window that already counts as closing must still have its preview switched off.
    if (g_window) g_ui.视频设备1->SetPreview(false);
}
