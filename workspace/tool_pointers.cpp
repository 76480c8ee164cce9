// The pointer of ViewPanel as state.
#include "workspace/tool_pointers.h"

#include <QFile>

#include "platform/gui/cursors.h"
#include "workspace/main_window.h"

namespace {

// Sets and reads the view's pointer, with the widget's own cursor as the only record of it.
// SetViewPointer and ViewPointer are therefore two directions of one mapping, and a new pointer
// needs a case in both. The mouse handlers rely on this, since a frame drag starts only while the
// size-all pointer is read back.
const char* const kPenName = "pen";
const char* const kEyedropperName = "eyedropper";

QByteArray Resource(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetPen(QWidget* w) {
    // The file is read at the first call and its bytes are kept; a failed read is kept too, as an
    // empty array.
    static const QByteArray bytes = Resource(":/forms/pen.cur");
    gui::SetCursorFromCur(w, bytes, QString::fromLatin1(kPenName));
}

void SetEyedropper(QWidget* w) {
    static const QByteArray bytes = Resource(":/forms/eyedropper.cur");
    gui::SetCursorFromCur(w, bytes, QString::fromLatin1(kEyedropperName));
}

}  // namespace

void SetViewPointer(ToolPointer pointer) {
    QWidget* view = Main().可视画板;
    switch (pointer) {
    case ToolPointer::Default:
        gui::SetCursor(view, gui::CursorKind::Default);
        break;
    case ToolPointer::SizeAll:
        gui::SetCursor(view, gui::CursorKind::SizeAll);
        break;
    case ToolPointer::IBeam:
        gui::SetCursor(view, gui::CursorKind::IBeam);
        break;
    case ToolPointer::Pen:
        SetPen(view);
        break;
    case ToolPointer::Eyedropper:
        SetEyedropper(view);
        break;
    }
}

ToolPointer ViewPointer() {
    const QWidget* view = Main().可视画板;
    switch (gui::CursorOf(view)) {
    case gui::CursorKind::SizeAll:
        return ToolPointer::SizeAll;
    case gui::CursorKind::IBeam:
        return ToolPointer::IBeam;
    case gui::CursorKind::Custom:
        // Custom cursors are told apart by name alone, so one not named "pen" reads as the
        // eyedropper.
        return gui::CursorName(view) == QLatin1String(kPenName) ? ToolPointer::Pen
                                                                : ToolPointer::Eyedropper;
    default:
        return ToolPointer::Default;
    }
}

void SetEyedropperPointer(QWidget* control) { SetEyedropper(control); }
