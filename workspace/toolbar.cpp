// The toolbar: its images, what each button does, the zoom steps, the homepage and the
// About box.
#include "workspace/toolbar.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include "platform/gui/tool_bar.h"

#include "camera/camera_calls.h"
#include "platform/gui/desktop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "workspace/edit_tools.h"
#include "workspace/help_file.h"
#include "workspace/main_window.h"
#include "workspace/open_picture.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/rotation.h"
#include "workspace/save_region.h"
#include "workspace/text_tool.h"

namespace {

// The image of each button by item number; -1 for the separators (0, 3, 9). Both zoom
// buttons show the magnifier.
constexpr int kImageOfItem[] = {-1, 0, 4, -1, 1, 1, 6, 5, 2, -1, 7, 3, 8};
constexpr int kItemCount = sizeof kImageOfItem / sizeof kImageOfItem[0];

// The toolbar's own zoom step: only with a picture, pending text committed first, and the
// view keeps the keyboard focus.
void ToolbarZoom(double factor) {
    if (PictureView.hasPicture == 0) return;
    if (EditTools.textOn == 1) CommitPendingText();
    ZoomViewBy(factor);
    gui::Focus(Main().可视画板);
}

}  // namespace

void SetUpToolbarImages(gui::ToolBar* toolbar) {
    Q_INIT_RESOURCE(toolbar);
    const QList<QAction*> items = toolbar->actions();
    for (int i = 0; i < items.size() && i < kItemCount; ++i) {
        if (kImageOfItem[i] < 0) continue;
        const QString n = QString::number(kImageOfItem[i]);
        QIcon icon;
        icon.addPixmap(QPixmap(QStringLiteral(":/forms/toolbar/image%1.png").arg(n)),
                       QIcon::Normal);
        icon.addPixmap(QPixmap(QStringLiteral(":/forms/toolbar/hot%1.png").arg(n)), QIcon::Active);
        items[i]->setIcon(icon);
    }
}

void OnToolbarClick(int item) {
    switch (item) {
    case 1:
        OpenPictureFile();
        break;
    case 2:
        SaveFramedRegion();
        break;
    case 4:
        ToolbarZoom(1.02);
        break;
    case 5:
        ToolbarZoom(0.98);
        break;
    case 6:
        RotatePicture(90.0f);
        break;
    case 7:
        RotatePicture(-90.0f);
        break;
    case 8:
        OnMenuEdit();
        break;
    case 10:
        OnMenuShoot();
        break;
    case 11:
        OnMenuUsageHelp();
        break;
    case 12:
        gui::OpenWithDesktop(QUrl(QString::fromLatin1(kHomepageAddress)));
        break;
    default:
        break;  // the separators and numbers that are no item
    }
}

void OnMenuAbout() {
    const QString text = QStringLiteral(
                             "当前版本：V2.6\r\n"
                             "作者：Pelmaro 开发组\r\n"
                             "联系邮箱：support@pelmaro.example.org\r\n"
                             "软件主页：") +
                         QString::fromLatin1(kHomepageAddress);
    gui::Dialogs().MessageBox(text, QStringLiteral("关于本软件："), gui::Buttons::Ok,
                              gui::Icon::None);
}
