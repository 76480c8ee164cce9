// What the camera side asks of the workspace: the output size and frame colour it shoots
// with, and handing a snapshot over as the current picture. This is the only workspace header
// the camera side includes.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <string>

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
