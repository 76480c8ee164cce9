// The workspace's program-wide records. Each is one plain struct with one instance, reached
// by its name (PictureView.hasPicture). Every field starts at zero, empty or false.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

// The current picture and how the view shows it.
struct PictureViewRecord {
    int hasPicture = 0;    // a picture has been loaded; once 1 it stays 1
    QImage pictureHandle;  // the current picture (Format_RGB32); isNull() = none
    double zoom = 0.0;     // zoom factor of the view
    int zoomedWidth = 0;   // picture size times zoom, truncated: BackBufferPanel's size
    int zoomedHeight = 0;
    double hScrollFraction = 0.0;  // scroll bar position / maximum; 0.5 after a load
    double vScrollFraction = 0.0;
    int displayX = 0;  // where the visible part sits on DisplayPanel
    int displayY = 0;
    int visibleWidth = 0;  // size of that part on DisplayPanel
    int visibleHeight = 0;
    int sourceX = 0;  // where the visible part starts in BackBufferPanel
    int sourceY = 0;
    int centreX = 0;  // the view's centre
    int centreY = 0;
    int leftButtonHeld = 0;  // a frame drag or pen stroke is in progress on the view
    int lastMouseX = 0;      // pointer position last seen during a drag or stroke
    int lastMouseY = 0;
};
extern PictureViewRecord PictureView;

// The capture frame on the view: its place, the output size and the JPG target.
struct CaptureFrameRecord {
    int32_t left = 0;             // first pixel column, ViewPanel client pixels
    int32_t top = 0;              // first pixel row
    int32_t width = 0;            // output width in pixels
    int32_t height = 0;           // output height in pixels
    double jpgTargetBytes = 0.0;  // JPG target size in bytes (KB x 1024)
};
extern CaptureFrameRecord CaptureFrame;

// Press-and-hold repetition of the eight frame arrow buttons (main and camera windows).
struct HoldRepeatRecord {
    int32_t ticks = 0;  // timer ticks since the last press or release
    int frameUpHeld = 0;
    int frameDownHeld = 0;
    int frameLeftHeld = 0;
    int frameRightHeld = 0;
    int previewUpHeld = 0;
    int previewDownHeld = 0;
    int previewLeftHeld = 0;
    int previewRightHeld = 0;
};
extern HoldRepeatRecord HoldRepeat;

// The edit tools: which one is on (at most one) and the text tool's character size.
struct EditToolsRecord {
    int toolWindowShown = 0;  // EditToolWindow is shown
    int penOn = 0;
    int textOn = 0;
    int eyedropperOn = 0;
    int charWidth = 0;   // width of "a" in the text tool's font
    int lineHeight = 0;  // height of "a" in the text tool's font
};
extern EditToolsRecord EditTools;

// Values measured or found once at start-up.
struct AppStateRecord {
    int frameExtraHeight = 0;      // 360 minus MainWindow's client height at its layout size
    int frameExtraWidth = 0;       // 586 minus MainWindow's client width at its layout size
    std::string tempDir;           // private temporary folder, ending in "/"
    int dragFullWindowsWasOn = 0;  // the full-window-drag setting found at start
};
extern AppStateRecord AppState;
