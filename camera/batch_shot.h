// The batch shot's seams: where it takes its picture and its time. The program uses the
// camera window's batch frame and the system clock; tests and the benchmark may put their own.
#pragma once

#include <QDateTime>
#include <QImage>
#include <cstdint>
#include <functional>

using BatchCaptureSource = std::function<QImage(int32_t width, int32_t height)>;
using BatchClock = std::function<QDateTime()>;

/// Replaces the capture (empty function: CapturePreviewFrame again).
void SetBatchCaptureForTesting(BatchCaptureSource source);
/// Replaces the clock of naming mode 0 (empty function: the local time again).
void SetBatchClockForTesting(BatchClock clock);

/// The built-in shutter clip (PCM WAVE), started once without waiting.
void PlayShutterSound();
