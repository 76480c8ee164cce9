// Status-bar hints of every control and which of them end a pen stroke held over them.
#include <gtest/gtest.h>
#include <QTest>
#include <QToolButton>

#include "common/edit_fixture.h"
#include "platform/gui/edit_box.h"

namespace {

using testsupport::EditFixture;

// Checks the text that a pointer move leaves in part 0 of the status bar, and what becomes of a
// held pen stroke when the pointer goes from the view onto a control. The fixture finds an
// uncovered point of a control and sends moves through that control's own window. The table test
// takes each row twice, with the left button held and without it, and writes a known text first so
// that an untouched bar can be told from a rewritten one. The last test follows the start-up text
// over controls that treat it differently from other hints.
const char kDefaultHint[] = "您可以打开一图片文件或通过拍照来采集头像";

class HintsTest : public EditFixture {
protected:
    static std::string Bar() { return Main().状态条1->PartText(0).toStdString(); }
    static void SetBar(const char* text) {
        Main().状态条1->SetPartText(0, QString::fromUtf8(text));
    }
    // A point of the control that no child covers.
    static QPoint SpotOf(QWidget* w) {
        // Scans from the middle row downwards and from the right edge inwards, and takes the first
        // point where widgetAt names the control itself and not a child or a window above it. A
        // control with no such point gives -1, -1, which the table test rejects before it uses the
        // spot.
        for (int y = w->height() / 2; y < w->height(); ++y)
            for (int x = w->width() - 2; x >= 0; --x)
                if (QApplication::widgetAt(w->mapToGlobal(QPoint(x, y))) == w) return {x, y};
        return {-1, -1};
    }
    // A move over the control, through its own window (the tool window's too).
    static void Hover(QWidget* w, QPoint at) {
        // Qt drops a move to where the pointer already is.
        static int nudge = 0;
        // Alternates between 1 and 0, so two hovers in a row at the same spot land one pixel apart
        // and both arrive.
        nudge = 1 - nudge;
        QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), at - QPoint(nudge, 0)));
    }
};

TEST_F(HintsTest, EachControlWritesItsHintAndEndsAStrokeAsItsRowSays) {
    // The control is a function and not a pointer, so the widget is looked up when its row runs,
    // after OpenTools, and not while the table is built.
    struct Case {
        const char* name;
        QWidget* (*control)();
        const char* hint;  // nullptr: the hint is left as it was
        bool endsStroke;
    };
    // An empty hint means that the control clears the bar, which differs from nullptr. The rows
    // down to SaveButton keep the stroke; the group, bars and tool-window rows after it end the
    // stroke.
    const Case cases[] = {
        {"FrameUpButton", [] { return static_cast<QWidget*>(Main().上移按钮); }, "上移采集框",
         false},
        {"FrameDownButton", [] { return static_cast<QWidget*>(Main().下移按钮); }, "下移采集框",
         false},
        {"FrameLeftButton", [] { return static_cast<QWidget*>(Main().左移按钮); }, "左移采集框",
         false},
        {"FrameRightButton", [] { return static_cast<QWidget*>(Main().右移按钮); }, "右移采集框",
         false},
        {"FrameColourLabel", [] { return static_cast<QWidget*>(Main().标签5); },
         "采集框颜色不会影响输出图片颜色", false},
        {"FrameColourPicker", [] { return static_cast<QWidget*>(Main().采集框颜色选择器); },
         "采集框颜色不会影响输出图片颜色", false},
        {"WidthBox", [] { return static_cast<QWidget*>(Main().像宽编辑框); }, "设置输出图片宽度",
         false},
        {"WidthLabel", [] { return static_cast<QWidget*>(Main().宽度标签); }, "设置输出图片宽度",
         false},
        {"HeightBox", [] { return static_cast<QWidget*>(Main().像高编辑框); }, "设置输出图片高度",
         false},
        {"HeightLabel", [] { return static_cast<QWidget*>(Main().高度标签); }, "设置输出图片高度",
         false},
        {"JpgSizeLabel", [] { return static_cast<QWidget*>(Main().JPG体积标签); },
         "预设JPG图片输出体积", false},
        {"LessEqualBox", [] { return static_cast<QWidget*>(Main().小于编辑框); },
         "预设JPG图片输出体积", false},
        {"JpgKbBox", [] { return static_cast<QWidget*>(Main().数值编辑框); }, "预设JPG图片输出体积",
         false},
        {"VScroll", [] { return static_cast<QWidget*>(Main().纵向滚动条); }, "上下移动图片", false},
        {"HScroll", [] { return static_cast<QWidget*>(Main().横向滚动条); }, "左右移动图片", false},
        {"SaveButton", [] { return static_cast<QWidget*>(Main().输出按钮); }, "保存采集框内图片",
         false},
        {"HeadshotGroup", [] { return static_cast<QWidget*>(Main().头像采集分组框); }, "", true},
        {"Toolbar", [] { return static_cast<QWidget*>(Main().工具条1); }, "", true},
        {"MainStatusBar", [] { return static_cast<QWidget*>(Main().状态条1); }, "", true},
        {"EditToolWindow", [] { return static_cast<QWidget*>(Tools().centralwidget); }, "", true},
        {"EyedropperCheck", [] { return static_cast<QWidget*>(Tools().吸管选择框); }, "吸取颜色",
         true},
        {"PenCheck", [] { return static_cast<QWidget*>(Tools().画笔选择框); }, "画笔工具", true},
        {"TextCheck", [] { return static_cast<QWidget*>(Tools().文字选择框); },
         "文字工具，右击文字工具按钮可设置字体。", true},
        {"LineWidthBox", [] { return static_cast<QWidget*>(Tools().线宽编辑框); }, "设置画笔粗细",
         true},
        {"LineWidthArrow",
         [] {
             // One of the spin arrows: they cover the whole of their strip.
             QWidget* arrows = Tools().线宽编辑框->SpinArrowsWidget();
             // Without child widgets the strip itself is the target, so first() is not called on
             // an empty list.
             const QList<QWidget*> parts = arrows->findChildren<QWidget*>();
             return parts.isEmpty() ? arrows : parts.first();
         },
         "设置画笔粗细", true},
        {"PalettePicture", [] { return static_cast<QWidget*>(Tools().图片框1); },
         "选取画笔文字颜色", true},
        {"PenColourPicker", [] { return static_cast<QWidget*>(Tools().颜色选择器1); },
         "设置画笔文字颜色", true},
        {"LineWidthSample", [] { return static_cast<QWidget*>(Tools().画笔粗细外形框); }, nullptr,
         true},
        {"ToolsGroup", [] { return static_cast<QWidget*>(Tools().分组框1); }, nullptr, true},
        {"LineWidthGroup", [] { return static_cast<QWidget*>(Tools().分组框2); }, nullptr, true},
        {"ColourGroup", [] { return static_cast<QWidget*>(Tools().分组框3); }, nullptr, true},
    };
    OpenTools(1000, 800, 0.5);
    PenOn("3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own start at zoom 0.5, because a row that ends the stroke leaves the
        // zoom at 1.0 and the next could not tell the two outcomes apart.
        testsupport::ShowInView(testsupport::PlainPicture(1000, 800, Qt::white), 0.5);
        QWidget* control = c.control();
        const QPoint spot = SpotOf(control);
        ASSERT_GE(spot.x(), 0);
        SetBar("before");
        MoveTo(View(100, 100));
        Press(View(100, 100));
        MoveTo(View(120, 110));
        // Written again after the moves over the view, so that the text compared below can come
        // only from the move onto the control.
        SetBar("before");
        // The button pressed over the view is still down here; this is the move that may end the
        // stroke.
        MoveTo(Over(control, spot.x(), spot.y()));
        EXPECT_EQ(Bar(), c.hint ? c.hint : "before");
        EXPECT_EQ(PictureView.leftButtonHeld, c.endsStroke ? 0 : 1);
        EXPECT_DOUBLE_EQ(PictureView.zoom, c.endsStroke ? 1.0 : 0.5);
        // Lifts the button for the rows that kept the stroke, so that the plain move and the next
        // row begin without it.
        Release(View(120, 110));

        // A plain move (no button) writes the same hint.
        SetBar("before");
        Hover(control, spot);
        EXPECT_EQ(Bar(), c.hint ? c.hint : "before");
    }
}

TEST_F(HintsTest, DefaultHintSurvivesToolbarAndStatusBarUntilAnotherHint) {
    EXPECT_EQ(Bar(), kDefaultHint);
    Hover(Main().工具条1, SpotOf(Main().工具条1));
    Hover(Main().状态条1, SpotOf(Main().状态条1));
    EXPECT_EQ(Bar(), kDefaultHint);
    Hover(Main().像宽编辑框, SpotOf(Main().像宽编辑框));
    EXPECT_EQ(Bar(), "设置输出图片宽度");
    // The status bar spared the default text above but clears this one, so its exception is for
    // that text alone.
    Hover(Main().状态条1, SpotOf(Main().状态条1));
    EXPECT_EQ(Bar(), "");

    // Without a picture the toolbar leaves any hint; with one it clears all but the default.
    SetBar("x");
    Hover(Main().工具条1, SpotOf(Main().工具条1));
    EXPECT_EQ(Bar(), "x");
    OpenTools();
    Hover(Main().工具条1, SpotOf(Main().工具条1));
    EXPECT_EQ(Bar(), "");
    SetBar(kDefaultHint);
    Hover(Main().工具条1, SpotOf(Main().工具条1));
    EXPECT_EQ(Bar(), kDefaultHint);
    // The group makes no exception for the default text: it clears what the toolbar has just left
    // in place.
    Hover(Main().头像采集分组框, SpotOf(Main().头像采集分组框));
    EXPECT_EQ(Bar(), "");
}

}  // namespace
