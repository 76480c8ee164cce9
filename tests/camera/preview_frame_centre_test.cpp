/*
 * Checks how the preview frame is centred: half the video size minus half the frame size, plus 10
 * across and 16 down, cut to whole pixels.
 */
#include <gtest/gtest.h>

#include "camera/camera_window.h"
#include "camera/records.h"

#include "common/program_records.h"

namespace {

using PreviewFrameCentre = testsupport::ProgramTest;

// Second row: 230 - 200 + 10 = 40 across and 172.5 - 50 + 16 = 138.5 down, cut to 138.
TEST_F(PreviewFrameCentre, CentresOnTheVideoAreaAndTruncates) {
    const struct {
        double videoWidth, videoHeight;
        int width, height;
        int left, top;
    } cases[] = {
        {412, 309, 160, 210, 136, 65},  // 154.5 - 105 + 16 = 65.5
        {460, 345, 400, 100, 40, 138},
        {412, 309, 413, 310, 9, 15},     // 9.5 and 15.5: a frame wider than the video
        {412, 309, 500, 400, -34, -29},  // -34.0 and -29.5: truncation goes toward zero
    };
    for (const auto& c : cases) {
        CentrePreviewFrame(c.videoWidth, c.videoHeight, c.width, c.height);
        EXPECT_EQ(CameraPreview.frameLeft, c.left) << c.width << "x" << c.height;
        EXPECT_EQ(CameraPreview.frameTop, c.top) << c.width << "x" << c.height;
    }
}

}  // namespace
