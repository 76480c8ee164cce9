// Opening pictures through the open dialog and dropping picture files on the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <string>

#include "common/test_support.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"
#include "workspace/main_window.h"
#include "workspace/open_picture.h"
#include "workspace/records.h"

#include "common/view_fixture.h"

namespace {

// The check looks only at how the whole string ends. ASCII capitals are lowered first and
// full-width letters narrowed after that, so ｊｐｅｇ becomes a match, while ＪＰＧ misses the lowering,
// narrows to JPG and fails.
TEST(DropNames, EndingTestFoldsCaseThenFullWidth) {
    struct Case {
        const char* names;
        bool passes;
    };
    // A ".tif" name fails though ".tiff" passes, since the ending must match in full. Names that
    // end in a line break fail too, and that is what turns away a drop of several files: its text
    // closes with "\r\n".
    const Case cases[] = {
        {"/home/ann/a.jpg", true},
        {"/home/ann/A.JPG", true},
        {"/home/ann/face.Png", true},
        {"/home/ann/scan.TIFF", true},
        {"/home/ann/scan.tiff", true},
        {"/home/ann/scan.tif", false},
        {"/home/ann/photo.JPEG", true},
        {"/home/ann/p.bmp", true},
        {"/home/ann/p.gif", true},
        {"/home/ann/pjpg", true},  // no dot needed
        {"/home/ann/证件照.jpg", true},
        {"/home/ann/证件照", false},
        {"/home/ann/a.txt", false},
        {"/home/ann/a.jpg ", false},
        {"/home/ann/a.jpg.txt", false},
        {"pn", false},
        {"", false},
        {"/home/ann/a.ｊｐｅｇ", true},  // full-width lower case
        {"/home/ann/a.ｐｎｇ", true},
        {"/home/ann/a.ＪＰＧ", false},  // full-width capitals stay capitals
        {"/home/ann/a.ＰＮＧ", false},
        {"/home/ann/a.jpg\r\n/home/ann/b.jpg\r\n", false},  // two files
        {"/home/ann/a.jpg\r\n", false},
    };
    for (const Case& c : cases) {
        // The name is streamed into the message because a failure would otherwise not tell which
        // row of the table broke.
        EXPECT_EQ(DropNamesPassPictureTest(c.names), c.passes) << c.names;
    }
}

// One file gives its bare path, while two or more give each path followed by "\r\n". That
// difference lets the ending test accept a single file and refuse a list.
TEST(DropNames, TextOfDroppedUrls) {
    const QUrl a = QUrl::fromLocalFile("/home/ann/a.jpg");
    const QUrl b = QUrl::fromLocalFile("/home/ann/照片 b.png");
    EXPECT_EQ(DropTextOfUrls({a}), "/home/ann/a.jpg");
    EXPECT_EQ(DropTextOfUrls({a, b}), "/home/ann/a.jpg\r\n/home/ann/照片 b.png\r\n");
    EXPECT_EQ(DropTextOfUrls({}), "");
    EXPECT_EQ(DropTextOfUrls({QUrl("https://example.com/a.jpg")}), "");
    // One address that is not a local file empties the text for the whole drop; the local files
    // beside it are not kept.
    EXPECT_EQ(DropTextOfUrls({a, QUrl("https://example.com/a.jpg")}), "");
}

// GoogleTest builds a new fixture object for each test, so every test gets its own scratch folder
// and file names may repeat between tests.
class OpenPictureTest : public testsupport::MainWindowTest {
protected:
    void SetUp() override {
        // A fatal failure here returns before the window is set up, and GoogleTest then skips the
        // test body, so no test runs without a folder to write to.
        ASSERT_TRUE(dir_.ok());
        MainWindowTest::SetUp();
    }

    // A one-colour picture file written with the given encoder.
    std::string Picture(const std::string& name, int width, int height, uint32_t fill,
                        imaging::Bytes (*encode)(const imaging::Image&) = imaging::EncodePng) {
        const std::string path = Path(name);
        // The encoder alone decides the bytes and the name has no say in them, so a test can put
        // PNG data under "picture.dat". The fill is 0xAARRGGBB, as the pixel check on 0xFFFF0000
        // for opaque red relies on.
        testsupport::WriteBytes(path, encode(imaging::MakeImage(width, height, fill)));
        return path;
    }
    // Gives just the path. A test that needs something there must write it first; "gone.bmp" is
    // used as a missing file for that reason.
    std::string Path(const std::string& name) const { return dir_.File(name); }

    // Opens a readable picture through the scripted dialog and checks the dialog itself. It can't
    // serve for unreadable files, because their message box would be a second dialog and break the
    // count of one. A failed ASSERT leaves only this helper, and the calling test goes on.
    void Open(const std::string& path) {
        gui::DialogScript script;
        // The answer must be queued before the menu handler runs, as the handler asks for the path
        // while it is being called.
        script.Path(QString::fromStdString(path));
        OnMenuOpen();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].kind, gui::DialogKind::Open);
        EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("打开图片文件"));
        EXPECT_EQ(script.Shown()[0].text,
                  QStringLiteral("图片文件|*.bmp;*.jpg;*.gif;*.png;*.tiff;*.jpeg"));
    }

    testsupport::ScratchDir dir_;
};

TEST_F(OpenPictureTest, OpeningFitsALargePhotoIntoTheView) {
    Open(Picture("photo.png", 2000, 1500, 0xFF336699u));
    MainWindowUi& ui = Main();
    EXPECT_EQ(PictureView.hasPicture, 1);
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(2000, 1500));
    // The tighter side sets the zoom. On the 411 by 279 view the width would allow 411 / 2000 =
    // 0.2055 but the height only 279 / 1500 = 0.186, which gives 2000 * 0.186 = 372 by 279.
    EXPECT_DOUBLE_EQ(PictureView.zoom, 279.0 / 1500.0);
    EXPECT_EQ(PictureView.zoomedWidth, 372);
    EXPECT_EQ(PictureView.zoomedHeight, 279);
    // The picture is centred across the view: (411 - 372) / 2 = 19.5, cut to 19.
    EXPECT_EQ(PictureView.displayX, 19);
    EXPECT_DOUBLE_EQ(PictureView.hScrollFraction, 0.5);
    EXPECT_DOUBLE_EQ(PictureView.vScrollFraction, 0.5);
    // The zoomed picture fits on both axes, so there is nothing to scroll and both bars are off,
    // with their fractions resting in the middle.
    EXPECT_FALSE(ui.横向滚动条->isEnabled());
    EXPECT_FALSE(ui.纵向滚动条->isEnabled());
}

// 打开 in the 文件 menu asks for the file and opens it.
TEST_F(OpenPictureTest, OpenFromTheMenuLoadsThePicture) {
    const std::string path = Picture("menu.png", 40, 30, 0xFF102030u);
    gui::DialogScript script;
    script.Path(QString::fromStdString(path));
    // Goes through the menu item instead of calling OnMenuOpen, so this also covers the link
    // between the two.
    ASSERT_TRUE(testsupport::ChooseFromMenu(Main().menuOpen));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].kind, gui::DialogKind::Open);
    EXPECT_EQ(PictureView.hasPicture, 1);
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(40, 30));
}

TEST_F(OpenPictureTest, CancelledDialogChangesNothing) {
    gui::DialogScript script;
    script.Cancel();
    OnMenuOpen();
    EXPECT_EQ(PictureView.hasPicture, 0);
    EXPECT_TRUE(PictureView.pictureHandle.isNull());
}

TEST_F(OpenPictureTest, OpeningDiscardsPendingTextWhileDroppingKeepsIt) {
    MainWindowUi& ui = Main();
    gui::EditBox* box = ui.文字输入编辑框;
    box->setVisible(true);
    box->setText(QStringLiteral("张三"));

    OnDropTargetFileDropped(Picture("first.png", 300, 200, 0xFFFF0000u));
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(300, 200));
    // A 300 by 200 picture could grow about 1.37 times before filling the view, yet it is shown at
    // its own size.
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    // isVisibleTo asks whether the box would show if the view did, so the answer does not hang on
    // the window really being on screen.
    EXPECT_TRUE(box->isVisibleTo(ui.可视画板));
    EXPECT_EQ(box->text(), QStringLiteral("张三"));

    Open(Picture("second.png", 100, 80, 0xFF00FF00u));
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(100, 80));
    EXPECT_FALSE(box->isVisibleTo(ui.可视画板));
    EXPECT_EQ(box->text(), QString());
}

// Opening puts the focus on the view, also when the dialog is cancelled; a drop leaves the
// focus where it was.
TEST_F(OpenPictureTest, OpeningFocusesTheViewWhileDroppingLeavesTheFocus) {
    MainWindowUi& ui = Main();
    ui.window->activateWindow();
    // QApplication::focusWidget reports a widget only while a window of the program is active, so
    // the focus checks below would be meaningless before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.window));
    const std::string path = Picture("face.png", 120, 90, 0xFF204060u);
    struct Case {
        const char* what;
        bool drop;
        bool cancel;
        QWidget* expected;
    };
    const Case cases[] = {
        {"open", false, false, ui.可视画板},
        {"cancelled open", false, true, ui.可视画板},
        {"drop", true, false, ui.像宽编辑框},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the focus in the width box. A case that moves the focus to the
        // view then shows it, and the drop case must leave it here.
        ui.像宽编辑框->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), ui.像宽编辑框);
        // Cleared so that the null check after the action speaks for this case alone and not for a
        // picture loaded by the previous one.
        PictureView.pictureHandle = QImage();
        if (c.drop) {
            OnDropTargetFileDropped(path);
        } else {
            gui::DialogScript script;
            if (c.cancel) {
                script.Cancel();
            } else {
                script.Path(QString::fromStdString(path));
            }
            OnMenuOpen();
        }
        EXPECT_EQ(PictureView.pictureHandle.isNull(), c.cancel);
        EXPECT_EQ(QApplication::focusWidget(), c.expected);
    }
}

TEST_F(OpenPictureTest, DropOfSeveralFilesOrOtherEndingsIsIgnored) {
    const std::string a = Picture("a.png", 50, 40, 0xFF0000FFu);
    const std::string b = Picture("b.png", 60, 30, 0xFF0000FFu);
    // Real PNG data under another ending, so a refusal can come only from the name.
    const std::string named = Picture("picture.dat", 50, 40, 0xFF0000FFu);
    // Given no answers, the script serves as a recorder: a refused drop must stay silent, with no
    // message box.
    gui::DialogScript script;
    OnDropTargetFileDropped(a + "\r\n" + b + "\r\n");
    OnDropTargetFileDropped(named);
    EXPECT_EQ(PictureView.hasPicture, 0);
    EXPECT_TRUE(script.Shown().empty());
}

// A file manager's drop reaches the view once, and only ever as a copy: a drop taken as a move
// would have the file manager delete the photo afterwards.
TEST_F(OpenPictureTest, FileManagerDropIsTakenAsACopy) {
    QWidget* view = Main().可视画板;
    ASSERT_TRUE(view->acceptDrops());
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &mime,
                              Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(view, &enter);
        QDropEvent event(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                         Qt::ShiftModifier);
        // Starts the drop as a move, so the copy action read back afterwards can only have been
        // set while the event was handled.
        event.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(view, &event);
        return std::make_pair(event.isAccepted(), event.dropAction());
    };
    const auto web = drop({QUrl("https://example.com/face.jpg")});
    EXPECT_FALSE(web.first);
    EXPECT_EQ(PictureView.hasPicture, 0);

    // Only the last ending counts, so the ".jpg" in the middle of the name does no harm.
    const auto local = drop({QUrl::fromLocalFile(
        QString::fromStdString(Picture("face.jpg.png", 40, 30, 0xFF00FF00u)))});
    EXPECT_TRUE(local.first);
    EXPECT_EQ(local.second, Qt::CopyAction);
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(40, 30));
}

// The whole view is the drop target: Qt hands a drag to the innermost widget under the pointer
// that accepts drops, so no child of the view (the text tool's box above all, which would take
// the dragged names as typed text) may accept them; the view then gets the file.
TEST_F(OpenPictureTest, ChildrenOfTheViewLeaveDropsToTheView) {
    MainWindowUi& ui = Main();
    gui::EditBox* box = ui.文字输入编辑框;
    // The box is shown and filled so that dragged text landing in it would change its contents,
    // which the last check would catch.
    box->setVisible(true);
    box->setText(QStringLiteral("张三"));
    const auto children = ui.可视画板->findChildren<QWidget*>();
    // Without this the loop could pass while never having looked at the text box.
    ASSERT_TRUE(children.contains(box));
    for (const QWidget* child : children) {
        EXPECT_FALSE(child->acceptDrops()) << child->objectName().toStdString();
    }
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(Picture("face.png", 40, 30, 0xFF00FF00u)))});
    // Adds the text form beside the file address, since plain text is what an edit box would
    // insert.
    mime.setText(mime.urls().first().toString());
    const QPoint onBox = box->geometry().center();
    QDragEnterEvent enter(onBox, Qt::CopyAction, &mime, Qt::LeftButton, {});
    // Sent straight to the view, which skips Qt's search for the innermost widget. The acceptDrops
    // loop above covers that part.
    QCoreApplication::sendEvent(ui.可视画板, &enter);
    QDropEvent drop(onBox, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ui.可视画板, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(40, 30));
    EXPECT_EQ(box->text(), QStringLiteral("张三"));
}

TEST_F(OpenPictureTest, TiffFilesOpenAndDrop) {
    Open(Picture("scan.tiff", 120, 90, 0xFF808080u, imaging::EncodeTiff));
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(120, 90));
    OnDropTargetFileDropped(Picture("scan2.TIFF", 70, 50, 0xFF808080u, imaging::EncodeTiff));
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(70, 50));
}

// A file that gives no picture keeps the current picture and says it could not be read.
TEST_F(OpenPictureTest, UnreadableFileKeepsTheCurrentPicture) {
    OnDropTargetFileDropped(Picture("good.png", 300, 200, 0xFFFF0000u));
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(300, 200));

    const std::string notPicture = Path("notes.jpg");
    testsupport::WriteBytes(notPicture, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    const std::string folder = Path("album.png");
    // A folder whose name ends in ".png" passes the name test, so the failure has to come from
    // reading it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));

    struct Case {
        const char* what;
        std::string path;
        bool open;  // through the dialog, else dropped
    };
    const Case cases[] = {
        {"open: not a picture", notPicture, true},
        {"drop: not a picture", notPicture, false},
        {"drop: folder whose name passes", folder, false},
        {"drop: missing file", Path("gone.bmp"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::DialogScript script;
        if (c.open) {
            script.Path(QString::fromStdString(c.path));
            OnMenuOpen();
        } else {
            OnDropTargetFileDropped(c.path);
        }
        // Last() needs at least one recorded dialog, so stop here if none was shown.
        ASSERT_FALSE(script.Shown().empty());
        // The message is the last dialog in both routes: an open shows the file dialog first,
        // while a drop goes without one.
        const gui::ShownDialog& box = script.Last();
        EXPECT_EQ(box.kind, gui::DialogKind::MessageBox);
        EXPECT_EQ(box.caption, QStringLiteral("提示"));
        EXPECT_TRUE(box.text.contains(QString::fromStdString(c.path)));
        EXPECT_EQ(PictureView.hasPicture, 1);
        EXPECT_EQ(PictureView.pictureHandle.size(), QSize(300, 200));
        // The colour is checked as well as the size, so a blank picture of the same 300 by 200
        // size would not pass for the old one.
        EXPECT_EQ(PictureView.pictureHandle.pixel(0, 0), 0xFFFF0000u);
    }
}

}  // namespace
