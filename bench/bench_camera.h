// What the two camera benchmarks share: the live source, a real CameraWindow on it, CPU time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace benchcamera {

// 1280 x 720 at 30 frames per second, as a camera delivers it.
inline constexpr const char* kSource =
    "videotestsrc is-live=true ! video/x-raw,width=1280,height=720,framerate=30/1";
inline constexpr double kFramePeriodMs = 1000.0 / 30.0;

// Before the application exists: the offscreen platform (unless one is chosen) and the live
// source in place of a camera.
void UseLiveSourceOffscreen();
// MainWindow, and CameraWindow opened through 文件 → 拍摄; false (with a message) when the
// camera window did not connect the source.
bool OpenCameraOnLiveSource();

// CPU time (user + system, all threads) of this process so far, in seconds.
double ProcessCpuSeconds();
// The median and the 90th percentile of the values, in the same unit.
double Percentile(std::vector<double> values, double fraction);

}  // namespace benchcamera
