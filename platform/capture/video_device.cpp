// The capture control on the backend in use.
#include "platform/capture/video_device.h"

#include <QPainter>

#include "platform/gui/dialogs.h"

namespace capture {
namespace {

// Drives a capture backend for a widget: connecting picks a device, a timer fetches the newest
// frame, and painting shows a copy already scaled to the widget. Connected is the central check,
// as it notices a lost device, clears the picture and raises the signal, so calls that need a live
// device go through it first. Connecting stops the preview timer, so the preview has to be
// switched on again after each connection. The chosen format is kept and used for later
// connections.
constexpr int kMaxDriverNumber = 11;

QImage Render(const QImage& frame, const QSize& size) {
    if (frame.isNull() || size.isEmpty()) return {};
    // The copy gives the result its own pixels, so it does not keep the backend's frame memory in
    // use. In the other case scaling makes a new image, and the picture's proportions are not
    // kept.
    if (frame.size() == size) return frame.copy();
    return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

VideoDevice::VideoDevice(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to clear the background, which avoids flicker but obliges paintEvent to cover
    // the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

VideoDevice::~VideoDevice() { Release(); }

int VideoDevice::DriverCount() {
    int count = 0;
    const std::vector<std::string> list = CurrentBackend().Descriptions();
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kMaxDevices); ++i) {
        if (!list[i].empty()) ++count;
    }
    return count;
}

void VideoDevice::ConnectDriver(int n) {
    if (n < 1 || n > kMaxDriverNumber) return;
    // Leaves current_ as it is, so a failed connection below still reports the previous driver
    // number.
    Release();
    if (!CurrentBackend().Connect(n - 1, format_)) return;
    connected_ = true;
    current_ = n;
    // Fetches a picture at once, so the control shows something even when no preview is running.
    TakeNewestFrame();
    update();
}

bool VideoDevice::Connected() {
    if (connected_ && !CurrentBackend().Connected()) {
        // The device failed or went away: the preview stops and its last picture goes.
        connected_ = false;
        timer_.stop();
        shown_ = Frame{};
        rendered_ = QImage();
        update();
        emit Stopped();
    }
    return connected_;
}

void VideoDevice::SetPreviewRate(int ms) {
    rateMs_ = ms;
    // Restarts a running timer only. A preview switched on while the rate was 0 has no timer
    // running, so SetPreview must be called again after the rate is set.
    if (previewOn_ && timer_.isActive()) timer_.start(rateMs_);
}

void VideoDevice::SetPreview(bool on) {
    // The wish is stored even when the timer cannot start, so PreviewOn tells what was asked for,
    // not whether frames are coming.
    previewOn_ = on;
    if (on && connected_ && rateMs_ > 0) {
        timer_.start(rateMs_);
    } else {
        timer_.stop();
    }
}

bool VideoDevice::HasSourceDialog() { return Connected() && !CurrentBackend().Controls().empty(); }

bool VideoDevice::HasFormatDialog() { return Connected() && !CurrentBackend().Formats().empty(); }

void VideoDevice::ShowSourceDialog() {
    if (!HasSourceDialog()) return;
    const std::vector<DeviceControl> controls = CurrentBackend().Controls();
    std::vector<gui::ControlSetting> settings;
    for (const DeviceControl& c : controls) {
        gui::ControlSetting s;
        s.name = QString::fromStdString(c.name);
        s.toggle = c.kind == DeviceControl::Kind::Toggle;
        s.minimum = c.minimum;
        s.maximum = c.maximum;
        s.step = c.step;
        s.value = c.value;
        s.defaultValue = c.defaultValue;
        settings.push_back(s);
    }
    // The settings were built in the order of `controls`, so a row number from the dialog leads
    // straight to the control's id.
    gui::Dialogs().ShowDeviceControls(QStringLiteral("设备参数"), settings,
                                      [&controls](int i, int v) {
                                          if (i >= 0 && i < static_cast<int>(controls.size()))
                                              CurrentBackend().SetControl(controls[i].id, v);
                                      });
}

void VideoDevice::ShowFormatDialog() {
    if (!HasFormatDialog()) return;
    const std::vector<VideoFormat> formats = CurrentBackend().Formats();
    const std::optional<VideoFormat> running = CurrentBackend().CurrentFormat();
    QStringList labels;
    int current = -1;
    for (size_t i = 0; i < formats.size(); ++i) {
        labels << FormatLabel(formats[i]);
        if (running && formats[i] == *running) current = static_cast<int>(i);
    }
    const std::optional<int> chosen =
        gui::Dialogs().ChooseFromList(QStringLiteral("视频格式"), labels, current);
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(formats.size())) return;
    const std::optional<VideoFormat> before = format_;
    const int driver = current_;
    // Saved because ConnectDriver stops the timer; SetPreview at the end starts it again if it was
    // on.
    const bool preview = previewOn_;
    format_ = formats[*chosen];
    ConnectDriver(driver);
    if (!connected_) {
        // The device refused the format: back to the one it ran in.
        format_ = before;
        // If this attempt fails too, the control stays disconnected, and SetPreview below only
        // records the wish.
        ConnectDriver(driver);
    }
    SetPreview(preview);
}

bool VideoDevice::TakeNewestFrame() {
    Frame frame = CurrentBackend().LatestFrame();
    if (frame.image.isNull()) return false;
    // The serial alone is not enough, since the backend restarts it with each connection: frame 1
    // of a new connection would look like frame 1 of the old one. A changed widget size also
    // forces a new rendering. An unchanged frame still returns true.
    if (frame.serial != shown_.serial || frame.arrivedNs != shown_.arrivedNs ||
        rendered_.size() != size()) {
        shown_ = std::move(frame);
        rendered_ = Render(shown_.image, size());
    }
    return true;
}

QImage VideoDevice::CurrentFrame() {
    if (!Connected()) return {};
    Frame frame = CurrentBackend().LatestFrame();
    // A deep copy, so the caller can keep the picture without holding on to the backend's buffer.
    return frame.image.isNull() ? QImage() : frame.image.copy();
}

QImage VideoDevice::RenderedFrame() {
    if (!Connected() || !TakeNewestFrame()) return {};
    update();
    return rendered_;
}

void VideoDevice::Release() {
    timer_.stop();
    // current_ is tested too, because after a device failed connected_ is already false while the
    // backend still holds its stopped pipeline.
    if (connected_ || current_ > 0) CurrentBackend().Disconnect();
    connected_ = false;
    shown_ = Frame{};
    rendered_ = QImage();
}

void VideoDevice::Tick() {
    if (!Connected()) return;
    if (TakeNewestFrame()) {
        // Called on each successful tick, even when the frame is the same as before; its age then
        // keeps growing.
        if (observer_) observer_(MonotonicNs() - shown_.arrivedNs);
        update();
    }
}

void VideoDevice::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture shown is stretched to the new size at once, not at the next tick.
    if (!shown_.image.isNull()) rendered_ = Render(shown_.image, size());
}

void VideoDevice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (rendered_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawImage(0, 0, rendered_);
    // Fills what the picture leaves free. With a 400x300 control and a 320x240 picture, the right
    // strip is 80x300 at x = 320 and the bottom strip 320x60 at y = 240.
    if (rendered_.width() < width() || rendered_.height() < height()) {
        p.fillRect(rendered_.width(), 0, width() - rendered_.width(), height(), Qt::black);
        p.fillRect(0, rendered_.height(), rendered_.width(), height() - rendered_.height(),
                   Qt::black);
    }
}

}  // namespace capture
