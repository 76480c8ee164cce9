// The GStreamer backend on a configured source: the real pipeline without a camera.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "platform/capture/capture.h"

namespace {

class ConfiguredSource : public ::testing::Test {
protected:
    void Use(const char* fragment) { setenv("PELMARO_CAMERA_SOURCE", fragment, 1); }
    void TearDown() override {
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
    const capture::Frame first = backend_->LatestFrame();
    ASSERT_FALSE(first.image.isNull());
    EXPECT_EQ(first.image.size(), QSize(320, 180));
    // Frames keep coming.
    QElapsedTimer clock;
    clock.start();
    capture::Frame later = first;
    while (later.serial == first.serial && clock.elapsed() < 2000) later = backend_->LatestFrame();
    EXPECT_GT(later.serial, first.serial);
    const std::optional<capture::VideoFormat> running = backend_->CurrentFormat();
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->width, 320);
    EXPECT_EQ(running->height, 180);
}

}  // namespace
