// The text tool: placing the box, its width, Enter, the font dialog and pending text.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>
#include <cmath>
#include <optional>

#include "common/edit_fixture.h"
#include "platform/gui/colour_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "workspace/tool_pointers.h"

namespace {

using testsupport::EditFixture;

// The helpers are static so that the captureless lambdas in the table of the last test, which are
// plain function pointers, can call them.
class TextToolTest : public EditFixture {
protected:
    static gui::EditBox* Box() { return Main().文字输入编辑框; }
    // The left button switches the tool; the right button on the same control opens the font
    // dialog.
    static void TextOn() { QTest::mouseClick(Tools().文字选择框, Qt::LeftButton); }
    static void ClickView(int x, int y) {
        Press(View(x, y));
        Release(View(x, y));
    }
    // The first row at or after `from` in the columns [x0, x1) holding a non-white pixel; -1
    // for none.
    static int FirstInkRow(const QImage& p, int x0, int x1, int from, int to) {
        // Rows are the outer loop, so the topmost hit wins whatever its column. The mask drops
        // alpha, and any shade short of pure white counts, including the soft edge of a letter.
        // The row `to` is not searched.
        for (int y = from; y < to; ++y)
            for (int x = x0; x < x1; ++x)
                if ((p.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return y;
        return -1;
    }
};

TEST_F(TextToolTest, BoxWidthCountsGbkBytes) {
    OpenTools();
    TextOn();
    ClickView(100, 50);
    struct Case {
        const char* typed;
        int width;
    };
    // The width is 12 plus 6 for each GBK byte: "a中b" has 1 + 2 + 1 = 4 bytes, giving 12 + 24 =
    // 36. One Chinese character is therefore as wide as two Latin letters.
    const Case cases[] = {{"ab", 24}, {"中", 24}, {"", 12}, {"a中b", 36}};
    for (const Case& c : cases) {
        Box()->SetTextFromCode(QString());
        const QString text = QString::fromUtf8(c.typed);
        // keyClicks sends key presses for plain ASCII only, so any other text is inserted
        // directly.
        bool ascii = true;
        for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(Box(), text);
        } else {
            Box()->insert(text);  // typed through an input method
        }
        EXPECT_EQ(gui::Width(Box()), c.width) << c.typed;
    }
    // A pasted text of a million characters makes the widest box there can be.
    Box()->SetTextFromCode(QString(1000000, QChar(0x4E2D)));
    // A million characters of two bytes each would ask for 12,000,012 pixels, so the width has to
    // be capped.
    EXPECT_EQ(gui::Width(Box()), gui::kMaxCoordinate);
}

TEST_F(TextToolTest, LineTypedAtAClickIsDrawnThreePixelsBelowTheBoxTop) {
    OpenTools();
    TextOn();
    ClickView(100, 50);
    EXPECT_EQ(gui::Left(Box()), 100);
    EXPECT_EQ(gui::Top(Box()), 42);
    EXPECT_FALSE(Box()->isHidden());
    EXPECT_TRUE(Box()->hasFocus());
    EXPECT_EQ(Main().状态条1->PartText(0), QString());
    QTest::keyClicks(Box(), "Hi");
    MoveTo(View(300, 200));  // the view's hint stays away while the box is shown
    EXPECT_EQ(Main().状态条1->PartText(0), QString());
    QTest::keyClick(Box(), Qt::Key_Return);

    const QImage& p = PictureView.pictureHandle;
    EXPECT_EQ(FirstInkRow(p, 0, 411, 0, 45), -1);   // nothing above the text's top
    EXPECT_EQ(FirstInkRow(p, 0, 100, 0, 279), -1);  // nothing left of its left edge
    const int top = FirstInkRow(p, 100, 130, 45, 70);
    EXPECT_GE(top, 45);
    EXPECT_LE(top, 50);
    EXPECT_EQ(gui::Top(Box()), 42 + gui::Height(Box()));  // 60 with the layout's 18
    EXPECT_EQ(Box()->text(), QString());
    EXPECT_EQ(gui::Width(Box()), 12);
    EXPECT_TRUE(Box()->hasFocus());
}

TEST_F(TextToolTest, EnterOnAnEmptyLineStillCommitsAndMovesDown) {
    OpenTools(1000, 800, 0.5);
    TextOn();
    ClickView(100, 50);
    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(500, 400));
    QTest::keyClick(Box(), Qt::Key_Return);
    // A line lower each time, by the box's height: 18 in the layout's font, more where the
    // font's line is taller than the 12 pixels the layout gives it.
    const int step = gui::Height(Box());
    EXPECT_GE(step, 18);
    EXPECT_EQ(gui::Top(Box()), 42 + 2 * step);
}

TEST_F(TextToolTest, TheBoxShowsTheLineExactlyAsAndWhereItIsWritten) {
    struct Case {
        const char* font;
        std::optional<gui::FontChoice> choice;
    };
    gui::FontChoice big;
    big.face = QStringLiteral("宋体");
    big.pointSize = 20;
    big.bold = true;
    big.italic = true;
    const Case cases[] = {{"start-up font", std::nullopt}, {"20 points bold italic", big}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        OpenTools();
        if (c.choice) {
            gui::DialogScript script;
            script.Font(*c.choice);
            QTest::mouseClick(Tools().文字选择框, Qt::RightButton);
        } else {
            TextOn();
        }
        ClickView(60, 80);
        QTest::keyClicks(Box(), "WORLD ");
        Box()->insert(QString::fromUtf8("测试"));  // as an input method gives it
        // The whole line is in the box, none of it scrolled out of sight.
        const QFontMetrics fm(Box()->font());
        EXPECT_GT(gui::Width(Box()), fm.horizontalAdvance(Box()->text()));
        EXPECT_GE(gui::Height(Box()), fm.height() + 3);

        // What the box shows, without its blinking cursor.
        Main().可视画板->setFocus();
        const QImage shown = Box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect box(gui::Left(Box()), gui::Top(Box()), gui::Width(Box()), gui::Height(Box()));
        ASSERT_EQ(shown.size(), box.size());
        Box()->setFocus();
        QTest::keyClick(Box(), Qt::Key_Return);

        // The picture holds those very pixels at the box's place (a white picture, at zoom 1
        // the view's pixels are the picture's).
        const QImage& picture = PictureView.pictureHandle;
        int ink = 0, differing = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QRgb written = picture.pixel(box.x() + x, box.y() + y) & 0xFFFFFF;
                ink += written != 0xFFFFFF;
                differing += written != (shown.pixel(x, y) & 0xFFFFFF);
            }
        }
        EXPECT_GT(ink, 50);
        EXPECT_EQ(differing, 0);

        // Nothing of the line lies outside the box, but for what its first letter reaches left
        // of where the line begins (the box begins there too).
        const int overhang = std::min(0, int(std::floor(fm.leftBearing(QLatin1Char('W')))));
        const QRect inked = box.adjusted(overhang, 0, 0, 0);
        int outside = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                outside += !inked.contains(x, y) && (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_EQ(outside, 0);
        RightClick(View(300, 200));
        Main().menuEdit->trigger();
    }
}

TEST_F(TextToolTest, ALongPasteIsTakenWhole) {
    OpenTools();
    TextOn();
    ClickView(20, 50);
    QString line;
    for (int i = 0; i < 5000; ++i) line += QString::fromUtf8("Pelmaro测");  // 40,000 characters
    QGuiApplication::clipboard()->setText(line);
    QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Box()->text().size(), line.size());
    EXPECT_EQ(Box()->text(), line);
    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_EQ(Box()->text(), QString());
}

TEST_F(TextToolTest, FontDialogSetsFontColourAndSwitchesTheTextToolOn) {
    OpenTools();
    // The pen is on first, so the test can see the font dialog switch it off.
    QTest::mouseClick(Tools().画笔选择框, Qt::LeftButton);
    gui::DialogScript script;
    gui::FontChoice red;
    red.face = QStringLiteral("宋体");
    red.pointSize = 20;
    red.bold = true;
    red.colour = QColor(255, 0, 0);
    script.Font(red);
    QTest::mouseClick(Tools().文字选择框, Qt::RightButton);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().kind, gui::DialogKind::Font);
    EXPECT_EQ(script.Last().initialFont.face.toStdString(), "宋体");
    EXPECT_EQ(script.Last().initialFont.pointSize, 9);

    // One choice of colour has to reach the drawing panel, the colour picker, the pen width sample
    // and the text of the box, while the box keeps its own background.
    EXPECT_EQ(Main().显图画板->textColour(), QColor(255, 0, 0));
    EXPECT_EQ(Tools().颜色选择器1->Colour(), QColor(255, 0, 0));
    EXPECT_EQ(Tools().画笔粗细外形框->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(Box()->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(Box()->palette().color(QPalette::Base), QColor(0, 255, 255));
    EXPECT_TRUE(Main().显图画板->font().bold());
    const QSize a = Main().显图画板->TextExtent(QStringLiteral("a"));
    // Both measures are taken from the letter "a" in the new font; the box is then 6 pixels higher
    // than the line.
    EXPECT_EQ(EditTools.charWidth, a.width());
    EXPECT_EQ(EditTools.lineHeight, a.height());
    EXPECT_GT(EditTools.lineHeight, 12);
    EXPECT_EQ(gui::Height(Box()), EditTools.lineHeight + 6);
    EXPECT_EQ(EditTools.textOn, 1);
    EXPECT_EQ(EditTools.penOn, 0);
    EXPECT_TRUE(Tools().文字选择框->isChecked());
    EXPECT_FALSE(Tools().画笔选择框->isChecked());
    EXPECT_EQ(ViewPointer(), ToolPointer::IBeam);
    EXPECT_TRUE(Box()->isHidden());  // the next click places it

    // The next dialog starts at 宋体 9 again, with the last styles and colour.
    script.Cancel();
    QTest::mouseClick(Tools().文字选择框, Qt::RightButton);
    EXPECT_EQ(script.Last().initialFont.pointSize, 9);
    EXPECT_TRUE(script.Last().initialFont.bold);
    EXPECT_EQ(script.Last().initialFont.colour, QColor(255, 0, 0));
}

TEST_F(TextToolTest, PendingTextIsWrittenBeforeOtherWork) {
    struct Case {
        const char* name;
        void (*act)();
    };
    const Case cases[] = {
        {"font dialog cancelled",
         [] {
             // The script lives inside the lambda, since it must be there when the right click
             // opens the dialog. Cancelling changes no font, yet the pending text is still
             // written.
             gui::DialogScript script;
             script.Cancel();
             QTest::mouseClick(Tools().文字选择框, Qt::RightButton);
         }},
        {"frame arrow button", [] { QTest::mouseClick(Main().右移按钮, Qt::LeftButton); }},
        {"click elsewhere on the view", [] { ClickView(200, 150); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at zoom 0.5, because the return to 1.0 is the sign that the text was
        // committed and not merely cleared.
        OpenTools(1000, 800, 0.5);
        TextOn();
        ClickView(100, 50);
        QTest::keyClicks(Box(), "Hi");
        c.act();
        EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
        EXPECT_EQ(Box()->text(), QString());
        RightClick(View(300, 200));
        Main().menuEdit->trigger();
    }
}

}  // namespace
