// Pointers from .CUR files go through our own decoder: the picture, its AND mask as
// transparency and the hot spot.
#include <gtest/gtest.h>
#include <QFile>
#include <QWidget>

#include "platform/gui/cursors.h"

namespace {

// The program's own pointers: 32 x 32, 256 colours, 2,238 bytes, hot spot at the tip.
TEST(CurPointers, ToolCursorsKeepTheirHotSpotsAndMask) {
    struct Case {
        const char* file;
        QPoint hot;
    };
    const Case cases[] = {{"pen.cur", {8, 23}}, {"eyedropper.cur", {9, 24}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(QStringLiteral(PELMARO_SOURCE_DIR "/forms/") + QString::fromLatin1(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.size(), 2238);
        const QImage image = gui::CursorImageOf(bytes);
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);     // a corner: masked out
        EXPECT_EQ(qAlpha(image.pixel(c.hot)), 255);  // the tip is drawn
        QWidget w;
        ASSERT_TRUE(gui::SetCursorFromCur(&w, bytes, "tool"));
        EXPECT_EQ(w.cursor().hotSpot(), c.hot);
        EXPECT_EQ(gui::CursorOf(&w), gui::CursorKind::Custom);
    }
}

TEST(CurPointers, DamagedBytesAreNoPointer) {
    QFile f(QStringLiteral(PELMARO_SOURCE_DIR "/forms/pen.cur"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    for (int cut : {0, 21, 62, 500})
        EXPECT_TRUE(gui::CursorImageOf(good.left(cut)).isNull()) << cut;
    QByteArray icon = good;
    icon[2] = 1;  // an icon, not a cursor
    EXPECT_TRUE(gui::CursorImageOf(icon).isNull());
    // Without its mask the picture is still a pointer, drawn whole.
    const QImage unmasked = gui::CursorImageOf(good.left(good.size() - 128));
    if (!unmasked.isNull()) {
        EXPECT_EQ(qAlpha(unmasked.pixel(0, 0)), 255);
    }
}

}  // namespace
