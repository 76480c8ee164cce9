// Layout fonts map to the installed CJK font at exact pixel sizes; pointers are control state.
#include <gtest/gtest.h>
#include <QFontInfo>
#include <QWidget>

#include "platform/gui/cursors.h"
#include "platform/gui/fonts.h"

namespace {

TEST(LayoutFonts, SongTiMapsToTheCjkFamilyAtExactPixelSizes) {
    gui::RegisterFontSubstitutions();
    // Without a CJK family the comparisons below would have nothing to match, so the test stops
    // here.
    ASSERT_FALSE(gui::CjkFamily().isEmpty()) << "no CJK font installed";
    for (int px : {12, 14}) {
        // The third argument asks for bold, so 12 pixels checks the normal weight and 14 the bold
        // one.
        const QFont f = gui::LayoutFont("宋体", px, px == 14);
        // QFontInfo describes the font that was really matched, whereas QFont would only repeat
        // what was asked for.
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), gui::CjkFamily());
        EXPECT_EQ(info.pixelSize(), px);
        EXPECT_EQ(info.bold(), px == 14);
    }
}

// A .CUR file of one 2x2 32-bit image with the hot spot at (1, 0).
QByteArray TinyCursor() {
    QByteArray dib;
    // Appends the low n bytes of v, lowest first: 40 in four bytes becomes 28 00 00 00 in hex.
    auto le = [](QByteArray& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.append(char((v >> (8 * i)) & 0xff));
    };
    le(dib, 40, 4);
    le(dib, 2, 4);
    le(dib, 4, 4);  // height counts image and mask
    le(dib, 1, 2);
    le(dib, 32, 2);
    le(dib, 0, 4);
    // Four pixels of four bytes make 16. Each of the two mask rows is padded to four bytes, which
    // adds 8.
    le(dib, 16 + 8, 4);
    le(dib, 0, 4);
    le(dib, 0, 4);
    le(dib, 0, 4);
    le(dib, 0, 4);
    for (int i = 0; i < 4; ++i) le(dib, 0xff000000u, 4);  // black, opaque
    for (int i = 0; i < 2; ++i) le(dib, 0, 4);            // AND mask rows
    QByteArray cur;
    le(cur, 0, 2);
    // Type 2 marks a cursor file; an icon file has 1 here.
    le(cur, 2, 2);
    le(cur, 1, 2);
    cur.append(char(2));
    cur.append(char(2));
    cur.append(char(0));
    cur.append(char(0));
    // A cursor's directory entry holds the hot spot in these two fields, x and then y.
    le(cur, 1, 2);
    le(cur, 0, 2);
    le(cur, uint32_t(dib.size()), 4);
    // The image starts after the 6-byte header and one 16-byte entry.
    le(cur, 22, 4);
    return cur + dib;
}

TEST(Pointers, BuiltInAndCurPointersAreReadBack) {
    QWidget w;
    EXPECT_EQ(gui::CursorOf(&w), gui::CursorKind::Default);
    gui::SetCursor(&w, gui::CursorKind::Cross);
    EXPECT_EQ(gui::CursorOf(&w), gui::CursorKind::Cross);
    EXPECT_EQ(w.cursor().shape(), Qt::CrossCursor);

    ASSERT_TRUE(gui::SetCursorFromCur(&w, TinyCursor(), "pen"));
    EXPECT_EQ(gui::CursorOf(&w), gui::CursorKind::Custom);
    EXPECT_EQ(gui::CursorName(&w).toStdString(), "pen");
    EXPECT_EQ(w.cursor().hotSpot(), QPoint(1, 0));

    // A failed load returns false and leaves the earlier pointer and its name in place.
    EXPECT_FALSE(gui::SetCursorFromCur(&w, QByteArray("not a cursor at all, really"), "x"));
    EXPECT_EQ(gui::CursorName(&w).toStdString(), "pen");  // unchanged
    // Choosing a built-in pointer also clears the name of the custom one.
    gui::SetCursor(&w, gui::CursorKind::Default);
    EXPECT_EQ(gui::CursorName(&w).toStdString(), "");
}

}  // namespace
