// Opening a picture through the open dialog and dropping picture files on the view.
#include "workspace/open_picture.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QWidget>

#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"
#include "platform/text/text.h"
#include "workspace/handlers.h"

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

namespace {

// Takes the drag-and-drop events of one panel: file lists are accepted, anything else (text,
// HTML, web addresses) is refused before it is dropped.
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
}
