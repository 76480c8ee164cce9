// A widget's mouse pointer: a built-in shape or a .CUR file image; written at once and read
// back as state.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

namespace gui {

enum class CursorKind { Default, Arrow, Cross, IBeam, SizeAll, SizeNS, SizeWE, Hand, Wait, Custom };

void SetCursor(QWidget* widget, CursorKind kind);
// A cursor from the bytes of a .CUR file (its first image and hot spot). name identifies it when
// read back. False (and the cursor unchanged) when the bytes are no cursor.
bool SetCursorFromCur(QWidget* widget, const QByteArray& curFile, const QString& name);
// The picture of a .CUR file through our own decoder, its AND mask made transparent; null when
// the bytes are no cursor.
QImage CursorImageOf(const QByteArray& curFile);
CursorKind CursorOf(const QWidget* widget);
// The name given to SetCursorFromCur, empty for a built-in cursor.
QString CursorName(const QWidget* widget);

}  // namespace gui
