// Saving the framed region: the exact frame-sized block of what the view shows, the format
// by the name's ending, the JPG within its target or the smallest-size message, and
// failures that write nothing and lose nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <string>

#include "codec/gdiplus_session.h"
#include "codec/jpeg_fit.h"
#include "codec/records.h"
#include "common/test_support.h"
#include "platform/gui/dialogs.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"
#include "platform/text/text.h"
#include "workspace/frame_capture.h"
#include "workspace/main_window.h"
#include "workspace/records.h"
#include "workspace/save_region.h"

#include "common/test_photos.h"
#include "common/view_fixture.h"

namespace {

// Compared as a whole with the text of the message box, so any change of the wording, even of the
// closing full stop, fails the test without a picture.
const char kNoPicture[] = "请打开一张图片或拍照一幅图象再进行操作。";

// The tests work through shared state: ShowPicture fills the view, PutFrame sets the frame, and
// SaveAs runs the save that reads both. That order matters, because the save takes the view and
// the frame as it finds them. Each test has its own scratch folder, which lets a test count the
// files in it.
class SaveRegionTest : public testsupport::MainWindowTest {
protected:
    // The base goes first because the window has to exist before a test uses it. A fatal failure
    // here keeps the test body from running, so no test saves into a folder that was never made.
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(folder_.ok());
    }

    // A photo: neighbouring pixels differ, and JPG sizes depend on the quality.
    static void ShowPicture(double zoom) {
        testsupport::ShowInView(testsupport::PhotoQImage(300, 220), zoom);
    }

    // The frame is given in pixels of the view, not of the picture: pixel (x, y) of a saved file
    // is view pixel (left + x, top + y), whatever the zoom.
    static void PutFrame(int left, int top, int width, int height) {
        testsupport::PutFrame(left, top, width, height);
    }

    std::string PathOf(const std::string& name) const { return folder_.File(name); }

    // Saves under `name` through the scripted dialog; returns the script's record.
    void SaveAs(gui::DialogScript& script, const std::string& path) {
        // The answer is queued before the save starts, because SaveFramedRegion opens its dialog
        // and finishes within the call. The caller's script has to stay alive until then.
        script.Path(QString::fromStdString(path));
        SaveFramedRegion();
    }

    testsupport::ScratchDir folder_;
};

TEST_F(SaveRegionTest, OutputIsTheFrameBlockOfTheViewAtAnyZoom) {
    struct Case {
        double zoom;
        int left, top, width, height;
    };
    // The 300x220 picture is smaller than the 411x279 view at zoom 1 and 0.5 and larger at 2.37,
    // so blocks with and without white margin are met. For the frame at -40,200 the first 40
    // columns are white, and so are the rows from 79 on, since 200 + 79 = 279 is the view's
    // height.
    const Case cases[] = {
        {1.0, 100, 50, 160, 210},   {0.5, 30, 20, 97, 61}, {2.37, 5, 7, 211, 133},
        {1.0, -40, 200, 120, 150},   // reaches past the view's left and bottom edges
        {1.0, 5000, -3000, 50, 40},  // wholly outside the view: all white
    };
    for (const Case& c : cases) {
        const std::string what = "zoom " + std::to_string(c.zoom) + " frame " +
                                 std::to_string(c.left) + "," + std::to_string(c.top) + " " +
                                 std::to_string(c.width) + "x" + std::to_string(c.height);
        ShowPicture(c.zoom);
        PutFrame(c.left, c.top, c.width, c.height);
        // Taken before the save and held by value: QImage copies on write, so a later repaint of
        // the panel can't alter the reference.
        const QImage view = Main().可视画板->Bitmap();

        gui::DialogScript script;
        // BMP stores the colours without loss, which is what allows an exact comparison of pixels
        // below.
        const std::string path = PathOf("frame.bmp");
        SaveAs(script, path);
        ASSERT_EQ(script.Shown().size(), 1u) << what;  // the dialog only, no message

        const imaging::Image saved = imaging::DecodeFile(path);
        ASSERT_EQ(saved.width, c.width) << what;
        ASSERT_EQ(saved.height, c.height) << what;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const QPoint at(c.left + x, c.top + y);
                const QRgb expected =
                    view.rect().contains(at) ? view.pixel(at) : qRgb(255, 255, 255);
                // Alpha is forced to opaque on both sides, so only the colour counts. The counter
                // rises for every wrong pixel, but only the first three are reported one by one;
                // the total is checked after the loops.
                if ((saved.at(x, y) | 0xFF000000u) != (expected | 0xFF000000u) && ++wrong <= 3) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }
}

TEST_F(SaveRegionTest, FormatFollowsTheFoldedEndingOfTheName) {
    ShowPicture(1.0);
    PutFrame(20, 20, 64, 48);
    // A target of a billion bytes keeps the JPG cases from being refused for their size, so only
    // the name decides.
    CaptureFrame.jpgTargetBytes = 1e9;
    struct Case {
        const char* name;
        imaging::Format format;  // None: nothing is written
    };
    // The end of the name decides, not the part after the dot: "xjpg" ends in "jpg" and is
    // accepted, while "tif" lacks the second f and "jpg.txt" ends in something else. Nine of the
    // twelve names are written, the number of files counted at the end. Names differing only in
    // case, such as photo.Jpeg and photo.jpeg, need a file system that tells them apart.
    const Case cases[] = {
        {"a.bmp", imaging::Format::Bmp},       {"photo.JPG", imaging::Format::Jpeg},
        {"photo.Jpeg", imaging::Format::Jpeg}, {"photo.jpeg", imaging::Format::Jpeg},
        {"photo.xjpg", imaging::Format::Jpeg}, {"b.GIF", imaging::Format::Gif},
        {"c.tiff", imaging::Format::Tiff},     {"d.Png", imaging::Format::Png},
        {"e.ｐｎｇ", imaging::Format::Png},   // full-width small letters
        {"f.ＰＮＧ", imaging::Format::None},  // full-width capitals stay capitals
        {"photo.tif", imaging::Format::None},  {"photo.jpg.txt", imaging::Format::None},
    };
    for (const Case& c : cases) {
        gui::DialogScript script;
        const std::string path = PathOf(c.name);
        SaveAs(script, path);
        const imaging::Bytes file = testsupport::ReadBytes(path);
        if (c.format == imaging::Format::None) {
            EXPECT_TRUE(file.empty()) << c.name;
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << c.name;
            // The save dialog comes first and the refusal second, so the name is judged only after
            // the dialog has returned it.
            ASSERT_EQ(script.Shown().size(), 2u) << c.name;
            EXPECT_TRUE(script.Last().text.contains(".jpg"))
                << c.name;  // tells which endings are offered
            EXPECT_TRUE(script.Last().text.contains(".png")) << c.name;
        } else {
            // The format is read from the bytes of the file, since the name would agree even if
            // the wrong encoder had run.
            EXPECT_EQ(imaging::SniffFormat(file.data(), file.size()), c.format) << c.name;
            EXPECT_EQ(script.Shown().size(), 1u) << c.name;
            const imaging::Image back = imaging::Decode(file);
            EXPECT_EQ(back.width, 64) << c.name;
            EXPECT_EQ(back.height, 48) << c.name;
        }
    }
    // Nothing but the files named above was written: no temporary file is left behind.
    EXPECT_EQ(QDir(folder_.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 9);
}

TEST_F(SaveRegionTest, JpgIsTheHighestQualityWithinTheTarget) {
    ShowPicture(1.0);
    PutFrame(60, 30, 160, 210);
    // The plain search's answer for a target, on the captured block.
    auto highestFitting = [](const imaging::Image& image, double target) {
        for (int q = 100; q >= 0; --q) {
            imaging::Bytes bytes = imaging::EncodeJpeg(image, q);
            if (static_cast<double>(bytes.size()) - target <= kNumberTolerance) return bytes;
        }
        return imaging::Bytes();
    };
    for (double kb : {30.0, 12.5, 500.0}) {
        // The target is in bytes: 12.5 becomes 12800. The block has 160 * 210 = 33600 pixels, or
        // 100800 bytes at three bytes each, so 500 KB lies far above its raw size and the other
        // two well below.
        CaptureFrame.jpgTargetBytes = kb * 1024;
        gui::DialogScript script;
        const std::string path = PathOf("head.jpg");
        SaveAs(script, path);
        EXPECT_EQ(script.Shown().size(), 1u) << kb;
        // The save leaves the captured block here. It is the input of the plain search, so a
        // missing one must end the test before it is dereferenced.
        ASSERT_TRUE(GdiPlusState.bitmap) << kb;
        EXPECT_EQ(GdiPlusState.bitmap->width, 160);
        EXPECT_EQ(GdiPlusState.bitmap->height, 210);
        const imaging::Bytes file = testsupport::ReadBytes(path);
        EXPECT_LE(static_cast<double>(file.size()), kb * 1024) << kb;
        // Equality of the bytes also catches a file that fits the target but was made at a lower
        // quality than possible.
        EXPECT_EQ(file, highestFitting(*GdiPlusState.bitmap, kb * 1024)) << kb;
    }
}

TEST_F(SaveRegionTest, UnreachableTargetShowsTheSmallestSizeAndWritesNothing) {
    ShowPicture(1.0);
    PutFrame(60, 30, 160, 210);
    const std::string path = PathOf("head.jpg");
    // An old file stands at the path, so a refused save that truncated or replaced it would show.
    testsupport::WriteBytes(path, {'o', 'l', 'd'});
    // The last target is a byte short of the smallest file (known once a save has captured).
    for (int step = 0; step < 3; ++step) {
        // Only the chosen branch is evaluated, so the bitmap is first dereferenced in step 2,
        // after two saves have captured it. If quality 0 gave 2000 bytes, the target would be
        // 1999.
        const double target =
            step == 0 ? 0.0
            : step == 1
                ? -100.0
                : static_cast<double>(imaging::EncodeJpeg(*GdiPlusState.bitmap, 0).size()) - 1;
        CaptureFrame.jpgTargetBytes = target;
        gui::DialogScript script;
        SaveAs(script, path);
        ASSERT_EQ(script.Shown().size(), 2u) << target;
        const gui::ShownDialog& message = script.Last();
        EXPECT_EQ(message.caption, "提示");
        EXPECT_EQ(message.icon, gui::Icon::None);
        EXPECT_EQ(message.buttons, gui::Buttons::Ok);
        const size_t smallest = imaging::EncodeJpeg(*GdiPlusState.bitmap, 0).size();
        ASSERT_GT(static_cast<double>(smallest), target);
        EXPECT_EQ(message.text.toStdString(), codec::JpegMinimumSizeMessage(smallest)) << target;
        // The full text is compared with what a helper builds; this literal pins the wording
        // itself, should the helper change.
        EXPECT_TRUE(message.text.startsWith("当前采集区域输出图片所能达到的最小体积为"));
        EXPECT_EQ(testsupport::ReadBytes(path), (imaging::Bytes{'o', 'l', 'd'})) << target;
    }
}

TEST_F(SaveRegionTest, FailuresAreReportedAndLoseNothing) {
    ShowPicture(1.0);
    PutFrame(10, 10, 40, 30);
    CaptureFrame.jpgTargetBytes = 1e9;
    // A folder occupies the name, so no file can be written there.
    QDir(folder_.Folder()).mkdir("folder.png");
    const std::string existing = PathOf("keep.bmp");
    testsupport::WriteBytes(existing, {'k', 'e', 'e', 'p'});

    struct Case {
        const char* what;
        std::string path;
        int width, height;
        const char* says;  // the end of the message
    };
    // The frames without area aim at keep.bmp, and its bytes are checked later. Their message says
    // that nothing was saved; the one saying that the existing file is unchanged belongs to a
    // write that fails over an existing file.
    const Case cases[] = {
        {"a folder of that name", PathOf("folder.png"), 40, 30, "没有保存任何文件。"},
        // No file was there, so none can be kept.
        {"a folder that does not exist", PathOf("missing/a.jpg"), 40, 30, "没有保存任何文件。"},
        {"a frame without width", existing, 0, 30, "没有保存任何文件。"},
        {"a frame without height", existing, 40, -5, "没有保存任何文件。"},
    };
    for (const Case& c : cases) {
        PutFrame(10, 10, c.width, c.height);
        gui::DialogScript script;
        SaveAs(script, c.path);
        ASSERT_EQ(script.Shown().size(), 2u) << c.what;
        EXPECT_EQ(script.Last().kind, gui::DialogKind::MessageBox) << c.what;
        EXPECT_EQ(script.Last().caption, "提示") << c.what;
        EXPECT_TRUE(script.Last().text.endsWith(QString::fromUtf8(c.says)))
            << c.what << ": " << script.Last().text.toStdString();
    }
    {
        // A write that cannot be finished (a full disk) keeps the file that was there.
        PutFrame(10, 10, 40, 30);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored,
        // it lets the write fail with an error that the save can report.
        const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered, since an ordinary user could not raise the hard one
        // again.
        small.rlim_cur = 2;
        setrlimit(RLIMIT_FSIZE, &small);
        gui::DialogScript script;
        SaveAs(script, existing);
        // Limit and handler are restored before the assertions: a fatal one leaves the test at
        // once, and the two-byte limit would then hold for the rest of the process.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_TRUE(script.Last().text.endsWith(QStringLiteral("原有文件保持不变。")))
            << script.Last().text.toStdString();
    }
    EXPECT_TRUE(QFileInfo(QString::fromStdString(PathOf("folder.png"))).isDir());
    EXPECT_EQ(testsupport::ReadBytes(existing), (imaging::Bytes{'k', 'e', 'e', 'p'}));
    // Only keep.bmp counts, as folder.png is a folder; a temporary file left by a failed write
    // would make it two.
    EXPECT_EQ(QDir(folder_.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A read-only file is refused like any failed write (root may write anything, so only
    // an ordinary user can see this).
    if (geteuid() != 0) {
        PutFrame(10, 10, 40, 30);
        // Replacing a file by renaming another over it needs write permission on the folder only,
        // so this refusal depends on the mode of the file itself being respected.
        chmod(existing.c_str(), 0444);
        gui::DialogScript script;
        SaveAs(script, existing);
        EXPECT_EQ(script.Shown().size(), 2u);
        EXPECT_TRUE(script.Last().text.endsWith(QStringLiteral("原有文件保持不变。")));
        EXPECT_EQ(testsupport::ReadBytes(existing), (imaging::Bytes{'k', 'e', 'e', 'p'}));
    }
}

// 头像另存为 in the 文件 menu saves the framed region as the save button does.
TEST_F(SaveRegionTest, SaveHeadshotAsFromTheMenuSavesTheFrame) {
    ShowPicture(1.0);
    PutFrame(10, 10, 40, 30);
    gui::DialogScript script;
    // Queued first, because choosing the entry runs the save including its dialog; the results are
    // checked straight afterwards.
    script.Path(QString::fromStdString(PathOf("menu.bmp")));
    ASSERT_TRUE(testsupport::ChooseFromMenu(Main().menuSaveHeadshotAs));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().kind, gui::DialogKind::Save);
    const imaging::Image saved = imaging::DecodeFile(PathOf("menu.bmp"));
    EXPECT_EQ(saved.width, 40);
    EXPECT_EQ(saved.height, 30);
}

TEST_F(SaveRegionTest, DialogOffersTheLastPathAndCancelWritesNothing) {
    MainWindowUi& ui = Main();
    // Qt reports no focus widget while none of its windows is active, so the focus checks below
    // depend on this wait.
    ui.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.window));
    // Without a picture: the message and no dialog; the view gets the focus.
    {
        gui::DialogScript script;
        // The focus starts on another control, otherwise its move to the view could not be seen.
        ui.数值编辑框->setFocus();
        SaveFramedRegion();
        EXPECT_EQ(QApplication::focusWidget(), ui.可视画板);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().kind, gui::DialogKind::MessageBox);
        EXPECT_EQ(script.Last().text, kNoPicture);
        EXPECT_EQ(script.Last().icon, gui::Icon::Info);
    }
    ShowPicture(1.0);
    PutFrame(10, 10, 40, 30);
    const std::string first = PathOf("first.png");
    {
        gui::DialogScript script;
        script.Cancel();
        ui.数值编辑框->setFocus();
        OnSaveButtonClick();
        EXPECT_EQ(QApplication::focusWidget(), ui.数值编辑框);  // a cancel leaves the focus
        ASSERT_EQ(script.Shown().size(), 1u);
        const gui::ShownDialog& dialog = script.Last();
        EXPECT_EQ(dialog.kind, gui::DialogKind::Save);
        EXPECT_EQ(dialog.caption, "采集框内图象另存为：");
        EXPECT_EQ(dialog.text,
                  "图片文件 *.jpg *.bmp *.gif *.png *.tiff|*.jpg;*.bmp;*.gif;*.png;*.tiff");
        EXPECT_EQ(dialog.save.defaultExtension, ".jpg");
        EXPECT_TRUE(dialog.save.overwritePrompt);
        // No save has been completed in this test yet, so there is no path to offer.
        EXPECT_TRUE(dialog.save.initialPath.isEmpty());
        EXPECT_TRUE(QDir(folder_.Folder()).isEmpty());
    }
    {
        gui::DialogScript script;
        script.Path(QString::fromStdString(first));
        ui.数值编辑框->setFocus();
        // Saved through the menu handler, while the next block opens the dialog through the
        // button: both have to share one remembered path.
        OnMenuSaveHeadshotAs();
        EXPECT_FALSE(testsupport::ReadBytes(first).empty());
        EXPECT_EQ(QApplication::focusWidget(), ui.可视画板);
    }
    {
        gui::DialogScript script;
        script.Cancel();
        OnSaveButtonClick();
        EXPECT_EQ(script.Last().save.initialPath.toStdString(), first);
    }
}

// The frame's pixels reach the encoders as they are, without a BMP file image between: every
// format's file is byte for byte the one made from that image, for a frame inside the view
// and one past its edge at a zoom that resamples, the JPG within its target included.
TEST_F(SaveRegionTest, FilesAreThoseTheFramesBmpImageGives) {
    const struct {
        double zoom;
        int left, top, width, height;
    } frames[] = {{1.0, 20, 30, 160, 120}, {0.63, -30, 90, 140, 170}};
    const struct {
        const char* name;
        int encoder;  // 0: the JPG search
        double targetKb;
    } files[] = {{"a.bmp", 1, 0}, {"a.gif", 3, 0},   {"a.tiff", 4, 0},
                 {"a.png", 5, 0}, {"a.jpg", 0, 1e6}, {"b.jpg", 0, 9}};
    for (const auto& f : frames) {
        ShowPicture(f.zoom);
        PutFrame(f.left, f.top, f.width, f.height);
        const imaging::Bytes bmp = CaptureFramedRegion();
        EXPECT_EQ(CaptureFramedPixels().pixels, imaging::Decode(bmp).pixels) << f.zoom;
        for (const auto& c : files) {
            SCOPED_TRACE(std::string(c.name) + " at zoom " + std::to_string(f.zoom));
            CaptureFrame.jpgTargetBytes = c.targetKb * 1024;
            gui::DialogScript script;
            SaveAs(script, PathOf(c.name));
            EXPECT_EQ(script.Shown().size(), 1u);  // the dialog only: the file was written
            const imaging::Bytes file = testsupport::ReadBytes(PathOf(c.name));
            ASSERT_TRUE(CreateGdiPlusBitmap(bmp));
            const imaging::Bytes expected =
                c.encoder ? EncodeGdiPlusBitmap(c.encoder, 0, false)
                          : codec::FitJpegQuality(*GdiPlusState.bitmap, c.targetKb * 1024, 0).bytes;
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(file == expected);
        }
    }
}

}  // namespace
