// Shared steps of the workspace tests: a picture put straight into the view, and the frame
// put at a place.
#pragma once

#include <QImage>

#include "workspace/capture_frame.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace testsupport {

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
