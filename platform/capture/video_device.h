// The capture control: a widget that connects a capture driver of the backend in use and
// paints its live picture, stretched to the control, at the preview rate.
//
// Drivers are numbered from 1 (driver n is the device at index n - 1). ConnectDriver refuses
// numbers outside 1..11 and changes nothing then; otherwise it disconnects, then connects; the
// current driver number becomes n on success and stays as it was on failure (-1 while nothing
// has been connected since the control was made). The picture the control shows is rendered
// from the frame itself, and RenderedFrame gives exactly that picture, so nothing lying over the
// control on the screen can get into it. A driver that fails or goes away (unplugged, its
// source ended) stops the preview, drops its last picture and raises Stopped() once, whichever
// call noticed it: the preview's own tick or a caller asking for a frame.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/capture/capture.h"

namespace capture {

class VideoDevice : public QWidget {
    Q_OBJECT

public:
    explicit VideoDevice(QWidget* parent = nullptr);
    ~VideoDevice() override;  // releases the driver

    // The number of indexes 0 to 9 that give a driver description.
    int DriverCount();
    void ConnectDriver(int n);
    int CurrentDriver() const { return current_; }
    bool Connected();

    void SetPreviewRate(int ms);
    int PreviewRate() const { return rateMs_; }
    void SetPreview(bool on);
    bool PreviewOn() const { return previewOn_; }

    // The driver's settings and format dialogs (through the dialog service); each does nothing
    // when the driver has none. A chosen format reconnects the driver with it.
    bool HasSourceDialog();
    bool HasFormatDialog();
    void ShowSourceDialog();
    void ShowFormatDialog();

    // The newest frame at its own size; null when there is none.
    QImage CurrentFrame();
    // The newest frame as the control shows it (stretched to the control's size); the control
    // shows it from now on. Null when there is none.
    QImage RenderedFrame();

    // Disconnects the driver (raises no Stopped()).
    void Release();

    // Called at each preview tick with the age (ns) of the frame shown; for measurements.
    void SetTickObserver(std::function<void(int64_t ageNs)> observer) {
        observer_ = std::move(observer);
    }

signals:
    // The connected driver failed or went away; the control shows black from now on.
    void Stopped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Tick();
    // Takes the newest frame when it is new and renders it at the control's size.
    bool TakeNewestFrame();

    QTimer timer_;
    int current_ = -1;
    int rateMs_ = 0;
    bool previewOn_ = false;
    bool connected_ = false;
    std::optional<VideoFormat> format_;  // format chosen in the format dialog
    Frame shown_;                        // the frame the control shows
    QImage rendered_;                    // shown_ at the control's size
    uint64_t renderedSerial_ = 0;
    std::function<void(int64_t)> observer_;
};

}  // namespace capture
