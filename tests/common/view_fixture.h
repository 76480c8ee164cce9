// Shared steps of the workspace tests: a picture put straight into the view, and the frame
// put at a place.
#pragma once

#include <QImage>
#include <QTest>

#include "workspace/capture_frame.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace testsupport {

// A fresh MainWindow, shown and active (so that focus moves as for a user), with no picture
// and no tool left over from an earlier test of the same process.
inline bool LoadActiveMainWindow() {
    PictureView = {};
    EditTools = {};
    LoadMainWindow();
    Main().window->activateWindow();
    return QTest::qWaitForWindowActive(Main().window);
}

// The picture as a load leaves it (scrolled to the middle), shown at `zoom`.
inline void ShowInView(const QImage& picture, double zoom = 1.0) {
    PictureView.pictureHandle = picture;
    PictureView.hasPicture = 1;
    PictureView.zoom = zoom;
    PictureView.hScrollFraction = 0.5;
    PictureView.vScrollFraction = 0.5;
    RebuildView();
}

inline QImage PlainPicture(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

inline void PutFrame(int left, int top, int width, int height) {
    CaptureFrame.left = left;
    CaptureFrame.top = top;
    CaptureFrame.width = width;
    CaptureFrame.height = height;
    PlaceCapturePanel();
    RefreshViewPanel();
}

}  // namespace testsupport
