// A single snapshot from the camera window made the current picture.
#include <QImage>

#include "codec/picture_qimage.h"
#include "platform/imaging/decode.h"
#include "workspace/edit_tools.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/workspace_calls.h"

bool MakeSnapshotCurrentPicture(const std::vector<uint8_t>& bmpBytes) {
    MainWindowUi& ui = Main();
    // Text typed on the old picture and not committed goes with it.
    if (!ui.文字输入编辑框->isHidden()) {
        ui.文字输入编辑框->setVisible(false);
        ui.文字输入编辑框->SetTextFromCode(QString());
    }
    PictureView.pictureHandle = ToQImage(imaging::Decode(bmpBytes));
    PictureView.hasPicture = 1;
    FitZoomToView();
    ui.横向滚动条->SetEnabled(false);
    ui.纵向滚动条->SetEnabled(false);
    RebuildView();
    if (EditTools.toolWindowShown == 1) ReapplyToolCursor(true);
    return !PictureView.pictureHandle.isNull();
}
