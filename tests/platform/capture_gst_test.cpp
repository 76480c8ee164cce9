// The GStreamer backend on a configured source: the real pipeline without a camera.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>

#include "common/test_support.h"
#include "platform/capture/capture.h"
#include "platform/capture/video_device.h"

namespace {

// Runs the backend on a pipeline fragment taken from an environment variable. The backend is made
// with the fixture, before the test body sets the variable, so the source has to be looked up
// later than construction. The tests keep one order: Use, Descriptions, Connect.
class ConfiguredSource : public ::testing::Test {
protected:
    // setenv copies the string, so the fragment may come from a local; the final 1 lets a later
    // call in the same test replace it.
    void Use(const char* fragment) { setenv("PELMARO_CAMERA_SOURCE", fragment, 1); }
    void TearDown() override {
        // Also runs after a connection that failed. The variable belongs to the whole process, so
        // it is removed to keep it from the next test.
        backend_->Disconnect();
        unsetenv("PELMARO_CAMERA_SOURCE");
    }
    std::unique_ptr<capture::Backend> backend_ = capture::MakeGstBackend();
};

TEST_F(ConfiguredSource, ListsOneDeviceAndDeliversFramesOfItsSize) {
    Use("videotestsrc is-live=true ! video/x-raw,width=320,height=180,framerate=30/1");
    const std::vector<std::string> devices = backend_->Descriptions();
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_TRUE(backend_->Connect(0, std::nullopt));
    EXPECT_TRUE(backend_->Connected());
    // Read without waiting: a successful Connect must already have a frame to give.
    const capture::Frame first = backend_->LatestFrame();
    ASSERT_FALSE(first.image.isNull());
    EXPECT_EQ(first.image.size(), QSize(320, 180));
    // Frames keep coming.
    QElapsedTimer clock;
    clock.start();
    // A changed serial is what marks a new frame. At 30 frames a second one is due about every 33
    // ms, so the 2000 ms limit is reached only when the stream has stalled.
    capture::Frame later = first;
    while (later.serial == first.serial && clock.elapsed() < 2000) later = backend_->LatestFrame();
    EXPECT_GT(later.serial, first.serial);
    const std::optional<capture::VideoFormat> running = backend_->CurrentFormat();
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->width, 320);
    EXPECT_EQ(running->height, 180);
}

}  // namespace

namespace {

TEST_F(ConfiguredSource, APhotoThroughImagefreezeIsALiveSourceOfItsSize) {
    testsupport::ScratchDir dir("capture");
    const std::string photo = dir.path() + "photo.png";
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(photo)));
    // imagefreeze repeats the one decoded picture as a stream. PNG is lossless and the picture has
    // a single colour, so the pixel can be compared exactly.
    const std::string fragment =
        "filesrc location=" + photo + " ! pngdec ! imagefreeze is-live=true";
    Use(fragment.c_str());
    backend_->Descriptions();
    ASSERT_TRUE(backend_->Connect(0, std::nullopt));
    const capture::Frame frame = backend_->LatestFrame();
    ASSERT_EQ(frame.image.size(), QSize(200, 150));
    EXPECT_EQ(frame.image.pixelColor(100, 75), QColor(10, 200, 30));
}

TEST_F(ConfiguredSource, AFramesAgeCountsTheTimeOnItsWayFromTheCamera) {
    // Every frame spends 40 ms between the camera and the program.
    Use("videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=10/1 ! "
        "identity sleep-time=40000");
    backend_->Descriptions();
    ASSERT_TRUE(backend_->Connect(0, std::nullopt));
    // The frame held after Connect may have been waiting for a while, so its age would prove
    // little. The loop polls without sleeping and measures the next frame as soon as its serial
    // appears.
    const uint64_t first = backend_->LatestFrame().serial;
    capture::Frame next;
    QElapsedTimer clock;
    clock.start();
    while ((next = backend_->LatestFrame()).serial == first && clock.elapsed() < 2000) {
    }
    ASSERT_GT(next.serial, first);
    const int64_t age = capture::MonotonicNs() - next.arrivedNs;
    // sleep-time is in microseconds: 40000 is 40 ms, or 40,000,000 ns. A smaller age would mean
    // that the time was taken only after the delay.
    EXPECT_GE(age, 40'000'000);
    EXPECT_LT(age, 500'000'000);
}

TEST_F(ConfiguredSource, ABrokenSourceDoesNotConnect) {
    // Two different failures: an element that does not exist, and a well-formed pipeline whose
    // file cannot be opened. Both go through the same backend, so the second attempt follows a
    // failed one.
    for (const char* fragment : {"nosuchelement", "filesrc location=/nonexistent/x.png ! pngdec"}) {
        Use(fragment);
        backend_->Descriptions();
        EXPECT_FALSE(backend_->Connect(0, std::nullopt)) << fragment;
        EXPECT_FALSE(backend_->Connected()) << fragment;
        EXPECT_TRUE(backend_->LatestFrame().image.isNull()) << fragment;
    }
}

TEST_F(ConfiguredSource, ColourBalanceControlsAndFormatsOfTheSource) {
    Use("videotestsrc is-live=true ! video/x-raw,format=I420 ! videobalance");
    backend_->Descriptions();
    ASSERT_TRUE(backend_->Connect(0, std::nullopt));
    std::vector<capture::DeviceControl> controls = backend_->Controls();
    ASSERT_FALSE(controls.empty());
    const capture::DeviceControl c = controls[0];
    // Picks the end of the range where the control is not already, so that reading the value back
    // shows a real change.
    const int value = c.value == c.maximum ? c.minimum : c.maximum;
    EXPECT_TRUE(backend_->SetControl(c.id, value));
    EXPECT_EQ(backend_->Controls()[0].value, value);

    const std::vector<capture::VideoFormat> formats = backend_->Formats();
    ASSERT_FALSE(formats.empty());
    // Another size: the connection is made again in it.
    const auto other = std::find_if(formats.begin(), formats.end(),
                                    [](const capture::VideoFormat& f) { return f.width == 640; });
    ASSERT_NE(other, formats.end());
    // Connects again without a Disconnect in between; the frame read next must have the new size,
    // not be one left from the earlier connection.
    ASSERT_TRUE(backend_->Connect(0, *other));
    EXPECT_EQ(backend_->LatestFrame().image.size(), QSize(640, 480));
}

TEST(VideoDevice, DriverNumbersOutsideTheRangeAreRefusedAndAFailureKeepsTheNumber) {
    // Driver numbers start at 1, so number 2 means the empty name at index 1. DriverCount leaves
    // that gap out and gives 2, although 3 is a valid number.
    capture::FakeBackend fake({"A", "", "C"});
    fake.Install();
    capture::VideoDevice video;
    EXPECT_EQ(video.DriverCount(), 2);
    const struct {
        int ask;
        int current;
        // The rows run in order on one device and connects is a running total. Number 11 is within
        // the accepted range but has no device: the backend is asked, the total goes from 4 to 5,
        // and the current number stays 3.
        int connects;
    } steps[] = {
        {0, -1, 0}, {12, -1, 0},             // refused, nothing asked of the driver
        {2, -1, 1},                          // index 1 holds no device
        {1, 1, 2},  {3, 3, 3},   {2, 3, 4},  // a failure keeps the number
        {11, 3, 5},
    };
    for (const auto& s : steps) {
        video.ConnectDriver(s.ask);
        EXPECT_EQ(video.CurrentDriver(), s.current) << s.ask;
        EXPECT_EQ(fake.connectCount, s.connects) << s.ask;
    }
}

}  // namespace
