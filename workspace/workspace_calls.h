// What the camera side asks of the workspace: the output size and frame colour it shoots
// with, and handing a snapshot over as the current picture. This is the only workspace header
// the camera side includes.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// The output size and JPG target as MainWindow holds them.
struct OutputSize {
    int32_t width = 0;            // CaptureFrame.width
    int32_t height = 0;           // CaptureFrame.height
    double jpgTargetBytes = 0.0;  // CaptureFrame.jpgTargetBytes
};
/// The output size in force.
OutputSize CurrentOutputSize();

// The texts of WidthBox, HeightBox and JpgKbBox, as typed.
struct OutputSizeTexts {
    std::string width;
    std::string height;
    std::string jpgKb;
};
/// The three boxes' texts.
OutputSizeTexts CurrentOutputSizeTexts();

/// Writes WidthBox's, HeightBox's or JpgKbBox's text as the program does: the box's change
/// handler runs at once (output size, JPG target and their live batch keys).
void SetWidthBoxText(const std::string& text);
void SetHeightBoxText(const std::string& text);
void SetJpgKbBoxText(const std::string& text);

/// The frame colour chosen in FrameColourPicker.
QColor CurrentFrameColour();

/// MainWindow itself (to place other windows beside it); null before it is loaded.
QWidget* MainWindowWidget();

// How much larger the system's window frame is than the window layouts assume (measured once
// on MainWindow at start-up); used to size CameraWindow.
struct FrameExcess {
    int width = 0;   // AppState.frameExtraWidth
    int height = 0;  // AppState.frameExtraHeight
};
FrameExcess WindowFrameExcess();

// The press-and-hold record shared by the eight arrow buttons: its one tick counter and the
// held flags of CameraWindow's four.
struct PreviewHoldState {
    int32_t* ticks;
    int* upHeld;
    int* downHeld;
    int* leftHeld;
    int* rightHeld;
};
PreviewHoldState PreviewHold();

/// A single snapshot (BMP file bytes) becomes MainWindow's current picture: text typed into
/// TextInputBox and not committed is thrown away, the zoom is fitted to the view, the view is
/// rebuilt with its scroll bars off (scroll fractions kept) and the ticked tool is armed again.
/// Bytes that give no picture leave an empty view (PictureView.hasPicture is 1 all the same);
/// returns whether a picture was had.
bool MakeSnapshotCurrentPicture(const std::vector<uint8_t>& bmpBytes);
