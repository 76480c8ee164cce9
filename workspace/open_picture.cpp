// Opening a picture through the open dialog and dropping picture files on the view.
#include "workspace/open_picture.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QWidget>

#include "codec/picture_qimage.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/decode.h"
#include "platform/text/text.h"
#include "workspace/edit_tools.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace {

const char* const kOpenTitle = "打开图片文件";
const char* const kOpenFilter = "图片文件|*.bmp;*.jpg;*.gif;*.png;*.tiff;*.jpeg";

// The decoded picture as the view holds it, its pixels taken over from the decoder without
// a copy; a null image when the file is no picture we read or its pixels cannot be had.
QImage LoadPicture(const std::string& path) { return ToQImage(imaging::DecodeFile(path)); }

// A file that gives no picture leaves the current one as it is and says so.
void ReportUnreadable(const std::string& path) {
    gui::Dialogs().MessageBox(
        QStringLiteral("无法读取图片文件：\r\n") + QString::fromStdString(path),
        QStringLiteral("提示"), gui::Buttons::Ok, gui::Icon::None);
}

}  // namespace

void ShowNewPicture(QImage picture) {
    PictureView.hScrollFraction = 0.5;
    PictureView.vScrollFraction = 0.5;
    PictureView.pictureHandle = std::move(picture);
    PictureView.hasPicture = 1;
    FitZoomToView();
    MainWindowUi& ui = Main();
    ui.横向滚动条->SetEnabled(false);
    ui.纵向滚动条->SetEnabled(false);
    RebuildView();
}

bool DropNamesPassPictureTest(std::string_view names) {
    const std::string folded = FullWidthToHalfWidth(AsciiLower(names));
    const std::string last3 = LastChars(folded, 3);
    const std::string last4 = LastChars(folded, 4);
    return last3 == "bmp" || last3 == "jpg" || last3 == "gif" || last3 == "png" ||
           last4 == "tiff" || last4 == "jpeg";
}

std::string DropTextOfUrls(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return {};
    }
    std::string text;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            return {};
        }
        const std::string path = url.toLocalFile().toStdString();
        if (path.empty()) {
            return {};
        }
        text += path;
        if (urls.size() > 1) {
            text += "\r\n";
        }
    }
    return text;
}

void OpenPictureFile() {
    MainWindowUi& ui = Main();
    gui::OpenOptions options;
    options.mustExist = true;
    const std::optional<QString> chosen = gui::Dialogs().GetOpenFileName(
        QString::fromUtf8(kOpenTitle), QString::fromUtf8(kOpenFilter), options);
    if (!chosen) {
        return;
    }
    const std::string path = chosen->toStdString();
    QImage picture = LoadPicture(path);
    if (picture.isNull()) {
        ReportUnreadable(path);
        gui::Focus(ui.可视画板);
        return;
    }
    // Opening throws away text typed into the text tool's box and not yet committed.
    ui.文字输入编辑框->setVisible(false);
    ui.文字输入编辑框->SetTextFromCode(QString());

    ShowNewPicture(std::move(picture));
    if (EditTools.toolWindowShown == 1) {
        ReapplyToolCursor(true);
    }
    gui::Focus(ui.可视画板);
}

void OnMenuOpen() {
    OpenPictureFile();
    gui::Focus(Main().可视画板);
}

void OnDropTargetFileDropped(const std::string& names) {
    if (!DropNamesPassPictureTest(names)) {
        return;
    }
    QImage picture = LoadPicture(names);
    if (picture.isNull()) {
        ReportUnreadable(names);
        return;
    }
    ShowNewPicture(std::move(picture));
    // The text tool's box and its pending text stay as they are; the focus does not move.
    if (EditTools.toolWindowShown == 1) {
        ReapplyToolCursor(false);
    }
}

namespace {

// Takes the drag-and-drop events of one panel: file lists are accepted, anything else (text,
// HTML, web addresses) is refused before it is dropped. A drop is always taken as a copy, so
// the file manager never removes the file it dragged.
class FileDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DropTextOfUrls(UrlsOf(drag->mimeData())).empty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::string names = DropTextOfUrls(UrlsOf(drop->mimeData()));
            if (names.empty() || gui::EventsHeld()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            gui::Guard([&] { OnDropTargetFileDropped(names); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    static QList<QUrl> UrlsOf(const QMimeData* mime) {
        if (mime == nullptr || !mime->hasUrls()) {
            return {};
        }
        return mime->urls();
    }
};

}  // namespace

void AcceptFileDropsOn(QWidget* panel) {
    panel->setAcceptDrops(true);
    panel->installEventFilter(new FileDropFilter(panel));
    // A drag goes to the innermost widget under the pointer that accepts drops. The panel's
    // children (the text tool's box would take the names as typed text) leave it to the panel.
    const auto children = panel->findChildren<QWidget*>();
    for (QWidget* child : children) {
        child->setAcceptDrops(false);
    }
}
