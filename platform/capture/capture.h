// Camera devices and their frames.
//
// A Backend lists the installed capture devices (indexes 0 to 9, an empty description where an
// index holds none), connects one of them, keeps the latest frame it delivered, and reads and
// writes the device's formats and controls. The program uses capture::Backend(); the real one
// runs GStreamer:
//
//   - devices: GstDeviceMonitor, class "Video/Source", at most ten, ordered by description and
//     node so the numbering is stable from one run to the next;
//   - a connection: the device's element (v4l2src) ! capsfilter ! decodebin (raw and MJPEG
//     cameras) ! videoconvert ! appsink, which keeps only the newest frame;
//   - PELMARO_CAMERA_SOURCE, when set, replaces the device list by one device built from that
//     pipeline fragment ("videotestsrc is-live=true", "filesrc location=a.jpg ! jpegdec !
//     imagefreeze"), so the real pipeline runs without a camera;
//   - controls: V4L2 (VIDIOC_QUERYCTRL / G_CTRL / S_CTRL) on the device node, or the colour
//     balance interface of an element in the pipeline (v4l2src, videobalance).
//
// FakeBackend is the in-memory twin for states GStreamer cannot reach here (gaps in the device
// indexes, a connect that fails, a device that disappears). InstallBackend puts one in place.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace capture {

constexpr int kMaxDevices = 10;

// One pixel format, size and frame rate a device offers.
struct VideoFormat {
    std::string media;        // "video/x-raw" or "image/jpeg"
    std::string pixelFormat;  // "YUY2", "NV12" … for raw video; empty for MJPEG
    int width = 0;
    int height = 0;
    int fpsNum = 0;  // 0/0: whatever the device gives
    int fpsDen = 0;
    bool operator==(const VideoFormat&) const = default;
};
// "MJPG 1280 × 720, 30 帧/秒" and the like, as the format dialog lists it.
QString FormatLabel(const VideoFormat& format);
// The caps string that asks for this format ("video/x-raw,format=YUY2,width=640,…").
std::string CapsOf(const VideoFormat& format);

// One control of a device: a value in a range (slider) or on/off (check box).
struct DeviceControl {
    enum class Kind { Range, Toggle };
    uint32_t id = 0;
    std::string name;
    Kind kind = Kind::Range;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
};

// A frame as it arrived, with the monotonic time (ns) of its arrival.
struct Frame {
    QImage image;  // Format_RGB32; null when there is none
    int64_t arrivedNs = 0;
    uint64_t serial = 0;  // counts the frames delivered since the connection
};

int64_t MonotonicNs();

class Backend {
public:
    virtual ~Backend() = default;
    // Descriptions by index 0 to 9; "" where an index holds no device. At most ten entries.
    virtual std::vector<std::string> Descriptions() = 0;
    // Opens device `index` and starts it (in `format` when given); false when it cannot be had.
    // A connection already open is closed first.
    virtual bool Connect(int index, const std::optional<VideoFormat>& format) = 0;
    virtual void Disconnect() = 0;
    // Connected and delivering; false once the device failed or went away.
    virtual bool Connected() = 0;
    // The newest frame delivered (a null image when none has come, or the device is gone).
    virtual Frame LatestFrame() = 0;
    // Formats the connected device offers, and the one it runs in.
    virtual std::vector<VideoFormat> Formats() = 0;
    virtual std::optional<VideoFormat> CurrentFormat() = 0;
    // The connected device's controls, with their present values; empty when it has none.
    virtual std::vector<DeviceControl> Controls() = 0;
    virtual bool SetControl(uint32_t id, int value) = 0;
};

// The backend in use: the installed one, or the GStreamer backend.
Backend& CurrentBackend();
// Installs a backend (nullptr: back to GStreamer). The caller keeps ownership.
void InstallBackend(Backend* backend);

// The GStreamer backend (one per program; created on first use).
std::unique_ptr<Backend> MakeGstBackend();

// The in-memory twin. Devices are given by description ("" for an empty index); a connect
// fails for an empty index, for a device marked refusing, and for any index outside the list.
class FakeBackend : public Backend {
public:
    explicit FakeBackend(std::vector<std::string> descriptions = {"Fake Camera"});
    ~FakeBackend() override;  // puts the previous backend back when it was installed

    // Installs this backend while it lives.
    void Install();
    void SetRefusing(bool refusing) { refusing_ = refusing; }
    // The picture every later frame shows (a test pattern of 640 × 480 until set).
    void SetPicture(const QImage& picture);
    // The device goes away: no frames from now on, Connected() false, every connect refused.
    void Vanish();
    // The device is back (plugged in again): connects succeed again.
    void Reappear() { vanished_ = false; }
    // A connect asking for this format fails (the device refuses it); others still succeed.
    void SetRefusedFormat(std::optional<VideoFormat> format) { refusedFormat_ = std::move(format); }
    void SetFormats(std::vector<VideoFormat> formats) { formats_ = std::move(formats); }
    void SetControls(std::vector<DeviceControl> controls) { controls_ = std::move(controls); }

    int connectCount = 0;     // Connect calls
    int disconnectCount = 0;  // Disconnect calls that closed a connection
    int connectedIndex = -1;  // index of the open connection, -1 none
    std::optional<VideoFormat> lastFormatAsked;

    std::vector<std::string> Descriptions() override { return descriptions_; }
    bool Connect(int index, const std::optional<VideoFormat>& format) override;
    void Disconnect() override;
    bool Connected() override { return connectedIndex >= 0 && !vanished_; }
    Frame LatestFrame() override;
    std::vector<VideoFormat> Formats() override { return formats_; }
    std::optional<VideoFormat> CurrentFormat() override { return current_; }
    std::vector<DeviceControl> Controls() override { return controls_; }
    bool SetControl(uint32_t id, int value) override;

private:
    std::vector<std::string> descriptions_;
    std::vector<VideoFormat> formats_;
    std::vector<DeviceControl> controls_;
    std::optional<VideoFormat> current_;
    QImage picture_;
    bool refusing_ = false;
    bool vanished_ = false;
    std::optional<VideoFormat> refusedFormat_;
    bool installed_ = false;
    Backend* previous_ = nullptr;
    uint64_t serial_ = 0;
};

}  // namespace capture
