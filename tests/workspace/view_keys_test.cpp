// Keys on the view, sent to the real panel: paste from what Linux programs put on the
// clipboard, copy of the framed region, the arrow keys and the zoom keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <string_view>
#include <utility>

#include "codec/clipboard.h"
#include "common/view_fixture.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "workspace/frame_capture.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

QByteArray AsQBytes(const imaging::Bytes& b) {
    // The size is passed explicitly because picture data contains zero bytes, at which a plain C
    // string would end. The constructor copies the data, so the result does not depend on the
    // source.
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Puts a picture file on the clipboard the way another program offers it.
void OfferOnClipboard(const char* type, const imaging::Bytes& file) {
    // Allocated without a parent because setMimeData hands the object over to the clipboard, which
    // deletes it.
    auto* data = new QMimeData;
    data->setData(type, AsQBytes(file));
    Clipboard()->setMimeData(data);
}

// Sends keys to the view of a freshly loaded main window and checks the picture, the capture frame
// and the clipboard afterwards. Tests put the picture and the frame in place themselves where they
// need them.
class ViewKeysTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(testsupport::LoadActiveMainWindow());
        view = ui.可视画板;
        view->setFocus();  // as a click on the view gives it
    }
    // The event goes straight to the view, whichever widget has the focus. The modifiers are those
    // of this one key press.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view, key, mods);
    }

    MainWindowUi& ui = Main();
    // Null until SetUp has loaded the window, so it cannot be initialised here from ui.
    QWidget* view = nullptr;
};

TEST_F(ViewKeysTest, PasteTakesEachKindOfPictureOtherProgramsOffer) {
    imaging::Image wide = imaging::MakeImage(1000, 500, 0xFF406080u);
    // One corner in another colour shows whether the picture arrives the right way up and with its
    // channels in order.
    wide.at(0, 0) = 0xFFFF0000u;
    const struct {
        const char* type;
        imaging::Bytes file;
    } cases[] = {
        {"image/png", imaging::EncodePng(wide)},
        {"image/bmp", imaging::EncodeBmp24(wide)},
        {"image/jpeg", imaging::EncodeJpeg(wide, 90)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Every round starts from another size, zoom and scroll position, so the values checked
        // below can only come from the paste.
        testsupport::ShowInView(testsupport::PlainPicture(20, 20, Qt::white), 3.0);
        PictureView.hScrollFraction = 0.1;
        OfferOnClipboard(c.type, c.file);
        gui::DialogScript script;
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(script.Shown().empty());
        ASSERT_EQ(PictureView.pictureHandle.size(), QSize(1000, 500));
        // Aspect 2.0 against the view's 411/279: the width decides.
        EXPECT_DOUBLE_EQ(PictureView.zoom, 0.411);
        EXPECT_DOUBLE_EQ(PictureView.hScrollFraction, 0.5);
        EXPECT_DOUBLE_EQ(PictureView.vScrollFraction, 0.5);
        EXPECT_EQ(PictureView.zoomedWidth, 411);
        // The zoomed width equals the view's width, so there is nothing to scroll sideways.
        EXPECT_FALSE(ui.横向滚动条->Enabled());
        // JPEG is lossy and blurs a single odd pixel into its neighbours, so only the lossless
        // kinds are held to the exact colour.
        if (std::string_view(c.type) != "image/jpeg") {
            EXPECT_EQ(PictureView.pictureHandle.pixel(0, 0), 0xFFFF0000u);
        }
    }
}

TEST_F(ViewKeysTest, PasteOfASmallPictureKeepsZoomOneAndCentresIt) {
    // Smaller than the view in both directions, so it is not enlarged to fill it. It lands at
    // (155, 114).
    OfferOnClipboard("image/png", imaging::EncodePng(imaging::MakeImage(101, 51, 0xFF000000u)));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(PictureView.hasPicture, 1);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    EXPECT_EQ(PictureView.displayX, (411 - 101) / 2);
    EXPECT_EQ(PictureView.displayY, (279 - 51) / 2);
}

TEST_F(ViewKeysTest, PasteWithoutAPictureOnTheClipboardKeepsTheCurrentOne) {
    const QImage current = testsupport::PlainPicture(300, 200, Qt::blue);
    testsupport::ShowInView(current, 0.5);
    // A copy of what the view shows now. QImage shares its data until one side changes, so later
    // drawing would not alter this copy.
    const QImage shown = ui.可视画板->Bitmap();
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "empty");
        if (text) {
            Clipboard()->setText("no picture");
        } else {
            Clipboard()->clear();
        }
        gui::DialogScript script;
        Key(Qt::Key_V, Qt::ControlModifier);
        // One message appears in both cases; the checks below show that nothing else changed.
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().caption, "提示");
        EXPECT_EQ(PictureView.pictureHandle, current);
        EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5);
        EXPECT_EQ(ui.可视画板->Bitmap(), shown);
    }
}

TEST_F(ViewKeysTest, CopyPutsTheFramedRegionAtItsExactSize) {
    // The frame can be copied even when there is no picture; the region is then the view's white
    // background.
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a picture" : "without a picture");
        if (picture)
            testsupport::ShowInView(testsupport::PlainPicture(600, 400, QColor(10, 200, 30)), 1.0);
        // Left, top, width and height. The frame ends at 260 and 250, inside the 411 x 279 view,
        // and the picture of the second round covers the view completely.
        testsupport::PutFrame(100, 40, 160, 210);
        // Text left here would show that the copy had added to the clipboard instead of replacing
        // its content.
        Clipboard()->setText("before");
        Key(Qt::Key_C, Qt::ControlModifier);
        const QImage held = Clipboard()->image();
        ASSERT_EQ(held.size(), QSize(160, 210));
        EXPECT_FALSE(Clipboard()->mimeData()->hasText());
        // The same pixels saving writes.
        EXPECT_EQ(imaging::Decode(ReadClipboardBitmap()).pixels,
                  imaging::Decode(CaptureFramedRegion()).pixels);
        // A pixel near the middle of the region. The mask drops the alpha byte, and 0x0AC81E is
        // the colour (10, 200, 30).
        EXPECT_EQ(held.pixel(80, 100) & 0xFFFFFF, picture ? 0x0AC81Eu : 0xFFFFFFu);
    }
}

// The modifiers must be Ctrl and nothing else; a further Shift or Alt already prevents the copy.
TEST_F(ViewKeysTest, OnlyCtrlAndCCopies) {
    testsupport::ShowInView(testsupport::PlainPicture(600, 400, QColor(10, 200, 30)), 1.0);
    testsupport::PutFrame(100, 40, 160, 210);
    const struct {
        const char* what;
        Qt::KeyboardModifiers mods;
        bool copies;
    } cases[] = {
        {"Ctrl+C", Qt::ControlModifier, true},
        {"C", Qt::NoModifier, false},
        {"Shift+C", Qt::ShiftModifier, false},
        {"Alt+C", Qt::AltModifier, false},
        {"Ctrl+Shift+C", Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+C", Qt::ControlModifier | Qt::AltModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for every round, so that the image of an earlier copy cannot be taken for a new
        // one.
        Clipboard()->setText("before");
        Key(Qt::Key_C, c.mods);
        if (c.copies) {
            EXPECT_EQ(Clipboard()->image().size(), QSize(160, 210));
        } else {
            EXPECT_EQ(Clipboard()->text(), "before");
            EXPECT_TRUE(Clipboard()->image().isNull());
        }
    }
}

TEST_F(ViewKeysTest, CopyThenPasteGivesTheFramedRegionBack) {
    QImage coded(500, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 500; ++x) coded.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    testsupport::ShowInView(coded, 1.0);
    testsupport::PutFrame(50, 30, 120, 90);
    // Captured before any key is pressed, because the paste replaces the picture and with it what
    // lies under the frame. Comparing with this capture also spares the test from working out
    // which part of the larger picture is in view.
    const imaging::Image region = imaging::Decode(CaptureFramedRegion());
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(120, 90));
    // Samples 60 pixels, six rows of ten. The uneven steps avoid testing the same few columns and
    // rows of a regular pattern.
    for (int y = 0; y < 90; y += 17)
        for (int x = 0; x < 120; x += 13)
            EXPECT_EQ(PictureView.pictureHandle.pixel(x, y), region.at(x, y));
}

// Arrows move the frame by one pixel whatever the modifier, and so does minus zoom with Ctrl or
// from the keypad. Paste accepts only plain Ctrl, and the keypad's plus does nothing. A zoomFactor
// of 1.0 means that the zoom must stay as it was.
TEST_F(ViewKeysTest, KeysAndModifiers) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int dLeft, dTop;
        double zoomFactor;
        bool pastes;
    };
    const Case cases[] = {
        {"Left", Qt::Key_Left, Qt::NoModifier, -1, 0, 1.0, false},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, -1, 0, 1.0, false},
        {"Right", Qt::Key_Right, Qt::NoModifier, 1, 0, 1.0, false},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, 0, -1, 1.0, false},
        {"Down", Qt::Key_Down, Qt::NoModifier, 0, 1, 1.0, false},
        {"main =/+", Qt::Key_Equal, Qt::NoModifier, 0, 0, 1.02, false},
        {"main -", Qt::Key_Minus, Qt::NoModifier, 0, 0, 0.98, false},
        {"Ctrl+main -", Qt::Key_Minus, Qt::ControlModifier, 0, 0, 0.98, false},
        {"keypad -", Qt::Key_Minus, Qt::KeypadModifier, 0, 0, 0.98, false},
        {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, 0, 0, 1.0, false},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 0, 0, 1.0, true},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 1.0, false},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, 0, 0, 1.0, false},
        {"V", Qt::Key_V, Qt::NoModifier, 0, 0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::gray), 0.5);
        testsupport::PutFrame(10, 10, 50, 60);
        // Every row finds a picture on the clipboard, so the V rows without plain Ctrl fail to
        // paste because of their modifiers and not for want of a picture.
        OfferOnClipboard("image/png", imaging::EncodePng(imaging::MakeImage(33, 44)));
        PictureView.leftButtonHeld = 1;
        Key(c.key, c.mods);
        EXPECT_EQ(CaptureFrame.left, 10 + c.dLeft);
        EXPECT_EQ(CaptureFrame.top, 10 + c.dTop);
        // The frame's panel sits one pixel right of and below the recorded position. After Left
        // the record says 9 and the panel is at 10.
        EXPECT_EQ(ui.截图画板->pos() - QPoint(1, 1), QPoint(CaptureFrame.left, CaptureFrame.top));
        if (c.pastes) {
            EXPECT_EQ(PictureView.pictureHandle.size(), QSize(33, 44));
        } else {
            EXPECT_EQ(PictureView.pictureHandle.size(), QSize(300, 200));
            EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5 * c.zoomFactor);
            // Only a zoom step is required to clear the held button; for the other keys its value
            // is left unchecked.
            if (c.zoomFactor != 1.0) {
                EXPECT_EQ(PictureView.leftButtonHeld, 0);
            }
        }
    }
}

TEST_F(ViewKeysTest, ZoomKeysInAndOutLeaveFourTenThousandthsLess) {
    testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::gray), 0.5);
    Key(Qt::Key_Equal);
    Key(Qt::Key_Minus);
    // The keys use the same factors as the toolbar's zoom buttons, 1.02 and 0.98.
    EXPECT_NEAR(PictureView.zoom / 0.5, 0.9996, 1e-12);
}

// Counts the keys that the view passes on to the window around it.
class PassedOnKeys : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // A key click is a press and a release; counting only the press gives one per key. Qt
        // offers a key that the view ignores to its parent, where this filter sees it.
        if (e->type() == QEvent::KeyPress) ++count;
        // False lets the event continue, so counting does not change what the window does with it.
        return false;
    }
};

TEST_F(ViewKeysTest, ArrowsAreSwallowedOnlyWithoutAPicture) {
    PassedOnKeys passedOn;
    ui.centralwidget->installEventFilter(&passedOn);
    PictureView.zoom = 1.0;
    // The test places no frame of its own, so the starting position is read and not assumed.
    const int left = CaptureFrame.left, top = CaptureFrame.top;
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) Key(key);
    EXPECT_EQ(passedOn.count, 0);
    EXPECT_EQ(CaptureFrame.left, left);
    EXPECT_EQ(CaptureFrame.top, top);
    // The zoom keys only change the factor; the next picture sets it afresh.
    Key(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.02);
    EXPECT_EQ(PictureView.hasPicture, 0);
    // The count runs on through the test: none of the four arrows arrived, the zoom key did.
    EXPECT_EQ(passedOn.count, 1);

    testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::gray), 1.0);
    Key(Qt::Key_Left);
    // With a picture the arrow does both: it moves the frame and is still passed on, which raises
    // the count from 1 to 2.
    EXPECT_EQ(passedOn.count, 2);
    EXPECT_EQ(CaptureFrame.left, left - 1);
    ui.centralwidget->removeEventFilter(&passedOn);
}

TEST_F(ViewKeysTest, AFrameMovedByKeysMayLeaveTheView) {
    testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::gray), 1.0);
    testsupport::PutFrame(0, 0, 20, 20);
    for (int i = 0; i < 25; ++i) Key(Qt::Key_Left);
    // The position is not held at the edge. The frame is 20 wide, so at -25 it lies entirely
    // outside the view.
    EXPECT_EQ(CaptureFrame.left, -25);
}

TEST_F(ViewKeysTest, KeysLeavePendingTextAlone) {
    testsupport::ShowInView(testsupport::PlainPicture(300, 200, Qt::gray), 1.0);
    EditTools.textOn = 1;
    gui::EditBox* box = ui.文字输入编辑框;
    box->setGeometry(30, 40, 40, 18);
    box->SetTextFromCode(QStringLiteral("张三"));
    box->setVisible(true);
    // Gives the paste, which comes first, a real picture to replace the current one with.
    OfferOnClipboard("image/png", imaging::EncodePng(imaging::MakeImage(50, 40)));
    const QPoint place = box->pos();
    // Only the first entry names std::pair; the others take their type from it.
    for (auto [key, mods] : {std::pair{Qt::Key_V, Qt::ControlModifier},
                             {Qt::Key_C, Qt::ControlModifier},
                             {Qt::Key_Left, Qt::NoModifier},
                             {Qt::Key_Equal, Qt::NoModifier},
                             {Qt::Key_Minus, Qt::NoModifier}}) {
        // Set again each round so that every key starts from the same focus, whatever the key
        // before it did.
        view->setFocus();
        Key(key, mods);
        // Even the zoom keys leave the text unwritten, whereas a zoom from the toolbar writes it
        // into the picture first.
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("张三"));
        EXPECT_EQ(box->pos(), place);
    }
}

}  // namespace
