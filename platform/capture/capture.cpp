// The backend in use, format texts and the in-memory twin.
#include "platform/capture/capture.h"

#include <time.h>
#include <QPainter>

namespace capture {
namespace {

// Not owned. Null means CurrentBackend falls through to GStreamer; FakeBackend saves the value it
// replaces here and puts it back when destroyed.
Backend* g_installed = nullptr;

QImage TestPattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue};
    const int n = static_cast<int>(std::size(bars));
    // Both edges of a bar come from the same rounded formula, so neighbours meet without gaps and
    // the last ends at width: at 640 the first bars span 0–91, 91–182 and 182–274.
    for (int i = 0; i < n; ++i)
        p.fillRect(i * width / n, 0, (i + 1) * width / n - i * width / n, height, bars[i]);
    return image;
}

}  // namespace

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString FormatLabel(const VideoFormat& f) {
    QString kind =
        f.media == "image/jpeg" ? QStringLiteral("MJPG") : QString::fromStdString(f.pixelFormat);
    if (kind.isEmpty()) kind = QStringLiteral("RAW");
    QString label = QStringLiteral("%1 %2 × %3").arg(kind).arg(f.width).arg(f.height);
    if (f.fpsNum > 0 && f.fpsDen > 0) {
        // Four significant digits turn 30000/1001 into 29.97 and leave 30/1 as 30.
        const double fps = static_cast<double>(f.fpsNum) / f.fpsDen;
        label += QStringLiteral(", %1 帧/秒").arg(fps, 0, 'g', 4);
    }
    return label;
}

// Fields left empty or zero are omitted, which leaves them unconstrained in the caps.
std::string CapsOf(const VideoFormat& f) {
    std::string caps = f.media.empty() ? std::string("video/x-raw") : f.media;
    if (!f.pixelFormat.empty()) caps += ",format=" + f.pixelFormat;
    if (f.width > 0) caps += ",width=" + std::to_string(f.width);
    if (f.height > 0) caps += ",height=" + std::to_string(f.height);
    if (f.fpsNum > 0 && f.fpsDen > 0) {
        caps += ",framerate=" + std::to_string(f.fpsNum) + "/" + std::to_string(f.fpsDen);
    }
    return caps;
}

Backend& CurrentBackend() {
    if (g_installed) return *g_installed;
    // Built on the first call that finds nothing installed, then kept for the rest of the program.
    static std::unique_ptr<Backend> gst = MakeGstBackend();
    return *gst;
}

void InstallBackend(Backend* backend) { g_installed = backend; }

FakeBackend::FakeBackend(std::vector<std::string> descriptions)
    : descriptions_(std::move(descriptions)), picture_(TestPattern(640, 480)) {}

FakeBackend::~FakeBackend() {
    // A backend installed over this one since stays in place.
    if (installed_ && g_installed == this) g_installed = previous_;
}

void FakeBackend::Install() {
    // A second call would save this object as its own predecessor.
    if (installed_) return;
    previous_ = g_installed;
    g_installed = this;
    installed_ = true;
}

void FakeBackend::SetPicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
}

void FakeBackend::Vanish() { vanished_ = true; }

bool FakeBackend::Connect(int index, const std::optional<VideoFormat>& format) {
    ++connectCount;
    // The old connection closes even if the new one is then refused.
    Disconnect();
    if (refusing_ || vanished_ || index < 0 || index >= static_cast<int>(descriptions_.size()) ||
        descriptions_[index].empty() || (format && refusedFormat_ && *format == *refusedFormat_)) {
        return false;
    }
    connectedIndex = index;
    lastFormatAsked = format;
    // Without a format, the previous current_ and picture_ carry over; one with a size replaces
    // any picture set earlier.
    if (format) {
        current_ = format;
        if (format->width > 0 && format->height > 0) {
            picture_ = TestPattern(format->width, format->height);
        }
    }
    serial_ = 0;
    return true;
}

void FakeBackend::Disconnect() {
    // Vanish leaves connectedIndex set, so closing a vanished device still counts.
    if (connectedIndex < 0) return;
    connectedIndex = -1;
    ++disconnectCount;
}

Frame FakeBackend::LatestFrame() {
    if (!Connected()) return {};
    // Each call counts as a new delivery, so serials run 1, 2, 3 after a connect even though the
    // picture is unchanged.
    return Frame{picture_, MonotonicNs(), ++serial_};
}

bool FakeBackend::SetControl(uint32_t id, int value) {
    // The value is stored as given, and Controls() then reports it; an unknown id changes nothing.
    for (DeviceControl& c : controls_) {
        if (c.id != id) continue;
        c.value = value;
        return true;
    }
    return false;
}

}  // namespace capture
