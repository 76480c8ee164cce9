// The JPG target size: the compound box "≤ 500" in which the KB number is typed or stepped, and
// CaptureFrame.jpgTargetBytes, the limit the JPG quality search works against.
#include <QString>
#include <string>

#include "camera/camera_calls.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/jpg_target.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

// What the spin arrows put back when they would step below 1 KB.
const char* const kDefaultKbText = "500";

}  // namespace

void OnJpgKbBoxChanged() {
    const std::string text = Main().数值编辑框->text().toStdString();
    CaptureFrame.jpgTargetBytes = NumberOfText(text) * 1024.0;
    OnJpgTargetChanged(text);
}

void OnJpgSizeBoxSpin(int step) {
    gui::EditBox* box = Main().数值编辑框;
    box->SetTextFromCode(
        QString::fromStdString(FormatG13(NumberOfText(box->text().toStdString()) + step)));
    if (NumberOfText(box->text().toStdString()) - 1 < -kNumberTolerance) {
        box->SetTextFromCode(QString::fromUtf8(kDefaultKbText));
    }
}

// A click anywhere on the compound box puts the caret into the number.
void OnJpgSizeBoxFocus() { gui::Focus(Main().数值编辑框); }
void OnLessEqualBoxFocus() { gui::Focus(Main().数值编辑框); }
