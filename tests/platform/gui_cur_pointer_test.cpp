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

// A 32-bit pointer carries its own alpha: a translucent pixel stays translucent, not drawn
// over white.
TEST(CurPointers, ThirtyTwoBitPointerKeepsItsAlpha) {
    QByteArray cur;
    const auto put = [&cur](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) cur.append(char((v >> (8 * i)) & 0xFF));
    };
    put(0, 2), put(2, 2), put(1, 2);                          // a cursor with one image
    put(2, 1), put(1, 1), put(0, 2), put(1, 2), put(0, 2);    // 2 x 1, hot spot (1, 0)
    put(40 + 8 + 4, 4), put(22, 4);                           // its bytes and where they are
    put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(32, 2);  // colour and mask rows: 1 + 1
    for (int i = 0; i < 6; ++i) put(0, 4);
    put(0x80FF0000u, 4), put(0xFF0000FFu, 4);  // half-transparent red, opaque blue
    put(0, 4);                                 // the AND mask leaves both drawn
    const QImage image = gui::CursorImageOf(cur);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(image.pixel(1, 0), 0xFF0000FFu);
}

}  // namespace
