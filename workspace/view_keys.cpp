// Keys on the view: Ctrl+V pastes a picture, Ctrl+C copies the framed region, the arrow keys
// move the frame by a pixel, + and - zoom.
#include "workspace/view_keys.h"

#include <QImage>
#include <QString>

#include "codec/clipboard.h"
#include "codec/picture_qimage.h"
#include "platform/gui/dialogs.h"
#include "platform/imaging/decode.h"
#include "platform/text/text.h"
#include "workspace/capture_frame.h"
#include "workspace/edit_tools.h"
#include "workspace/frame_capture.h"
#include "workspace/open_picture.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/toolbar.h"

namespace {

constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyC = 67;
constexpr int kKeyV = 86;
constexpr int kKeyPlus = 187;   // "=" / "+" of the main keyboard
constexpr int kKeyMinus = 189;  // "-" of the main keyboard and of the keypad
constexpr int kOnlyCtrl = 1;

// The clipboard's picture becomes the current picture. A clipboard without a picture we can
// read leaves the current one and the view as they are and says so.
void PastePicture() {
    QImage picture = ReadClipboardPicture();
    if (picture.isNull()) {
        gui::Dialogs().MessageBox(QStringLiteral("剪贴板中没有可以粘贴的图片。"),
                                  QStringLiteral("提示"), gui::Buttons::Ok, gui::Icon::None);
        return;
    }
    // Pending text stays pending and the focus stays where it is.
    ShowNewPicture(std::move(picture));
    if (EditTools.toolWindowShown == 1) ReapplyToolCursor(false);
}

// The frame moves by one pixel; nothing keeps it on the view.
void MoveFrame(int dx, int dy) {
    CaptureFrame.left = Int32OfNumber(static_cast<double>(CaptureFrame.left) + dx);
    CaptureFrame.top = Int32OfNumber(static_cast<double>(CaptureFrame.top) + dy);
    PlaceCapturePanel();
    RefreshViewPanel();
}

}  // namespace

bool OnViewPanelKeyDown(int key, int modifiers) {
    if (key == kKeyV && modifiers == kOnlyCtrl) {
        PastePicture();
    } else if (key == kKeyMinus) {
        ZoomViewBy(0.98);
    } else if (key == kKeyPlus) {
        ZoomViewBy(1.02);
    } else if (key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown) {
        if (PictureView.hasPicture == 0) return false;
        MoveFrame(key == kKeyLeft    ? -1
                  : key == kKeyRight ? 1
                                     : 0,
                  key == kKeyUp     ? -1
                  : key == kKeyDown ? 1
                                    : 0);
    } else if (key == kKeyC && modifiers == kOnlyCtrl) {
        // The same pixels saving writes, at exactly the output size, picture or not.
        WriteClipboardBitmap(CaptureFramedRegion());
    }
    return true;
}
