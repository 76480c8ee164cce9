// PhotoNameDialog through its real controls: the typed name, the two removal orders, the "—i"
// rule, the move of the pending photo, and what happens when it cannot be copied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "camera/photo_name_dialog.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"

#include "common/program_records.h"
#include "common/test_support.h"

namespace fs = std::filesystem;

namespace {

// These four bytes are not an image, because the tests only compare them. Their length also tells
// the photo apart from the one-byte files that a case puts in the folder first.
const std::vector<uint8_t> kPhoto = {'s', 'h', 'o', 't'};

// The two ways to accept a name are not interchangeable: they remove ".jpg" and ".bmp" in
// different orders, so ".bm.jpgp" ends as "_bmp.JPG" with the button and as "_.JPG" with Enter.
enum class How { OkButton, EnterKey };

class PhotoNameDialogTest : public testsupport::ProgramTest {
protected:
    // Gives each test its own save folder and a pending photo, the state a mode-3 shot leaves
    // behind. folder_ loses its last character because the tests join names to it with "/".
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(save_.ok());
        folder_ = save_.path();
        folder_.pop_back();
        BatchSettings.saveDir = folder_;
        BatchSettings.format = ".JPG";
        BatchSettings.namingMode = 3;
        BatchSession.pendingPhotoPath = PrivateTempFolder() + "临时C.JPG";
        testsupport::WriteBytes(BatchSession.pendingPhotoPath, kPhoto);
    }
    void TearDown() override {
        // After a successful move the file is already gone. fs::remove then just returns false, so
        // this works for moved and kept photos alike.
        fs::remove(BatchSession.pendingPhotoPath);
        ProgramTest::TearDown();
    }

    // Opens the dialog as a mode-3 shot does; `user` runs inside it. A dialog still open after
    // that is closed with its close box.
    void WithDialog(const std::function<void()>& user) {
        // The timer is queued before the dialog is loaded because LoadPhotoNameDialog returns only
        // once the dialog is closed. The lambda therefore runs in the dialog's own event loop, and
        // its captures by reference stay valid.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(PhotoNameDialogOpen());
            ASSERT_TRUE(QTest::qWaitForWindowActive(PhotoNameUi().window));
            EXPECT_EQ(QApplication::focusWidget(), PhotoNameUi().编辑框1)
                << "the name box has the focus";
            EXPECT_EQ(PhotoNameUi().window->windowTitle(), QStringLiteral("请为刚拍照的图片命名"));
            EXPECT_TRUE(PhotoNameUi().编辑框1->text().isEmpty());
            user();
            // An accepted name closes the dialog, so one still open here was refused or left
            // alone. The flag is only ever set to true, so a test that opens several dialogs must
            // reset it before each one.
            if (PhotoNameDialogOpen()) {
                stayedOpen_ = true;
                PhotoNameUi().window->close();
            }
        });
        LoadPhotoNameDialog();
        // Widgets given to deleteLater normally wait for an event loop, and none runs between two
        // calls. Sending the deferred deletes now keeps an old dialog from reaching the next case.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(PhotoNameDialogOpen());
    }

    // insert keeps what the box already holds. A retry in the same dialog must press the button
    // directly, since a second call here would make the name "A01A01".
    static void Type(const QString& text, How how) {
        PhotoNameUi().编辑框1->insert(text);  // as typed (keyClicks knows only ASCII keys)
        if (how == How::OkButton) {
            QTest::mouseClick(PhotoNameUi().按钮1, Qt::LeftButton);
        } else {
            QTest::keyClick(PhotoNameUi().编辑框1, Qt::Key_Return);
        }
    }

    // Hidden names are listed too, so a temporary left in the save folder would make the
    // comparisons fail. The folder must exist, or the iterator throws.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_))
            names.insert(e.path().filename().string());
        return names;
    }

    testsupport::ScratchDir save_{"photo-name"};
    std::string folder_;
    bool stayedOpen_ = false;
};

TEST_F(PhotoNameDialogTest, TheTypedNameBecomesThePhotosName) {
    struct Case {
        const char* typed;
        How how;
        const char* format;
        std::set<std::string> present;
        const char* expected;
    };
    // The format is appended after the clean-up. "a.Jpg.bmp" loses both endings in any letter case
    // and becomes "a.JPG", while ".png" and ".jpeg" are kept as part of the name. "my.jpgfile"
    // shows that the removal is not limited to the end. In "../../x" the slashes become "_",
    // giving ".._.._x", and then the leading dot does too, giving "_._.._x".
    const Case cases[] = {
        {"  A01  ", How::EnterKey, ".JPG", {}, "A01.JPG"},
        {"\xE3\x80\x80"
         "A01"
         "\xE3\x80\x80",
         How::OkButton,
         ".JPG",
         {},
         "A01.JPG"},
        {"A01", How::OkButton, ".JPG", {"A01.JPG"}, "A01—1.JPG"},
        {"A01", How::EnterKey, ".JPG", {"A01.JPG", "A01—1.JPG"}, "A01—2.JPG"},
        {"a.JPG", How::OkButton, ".JPG", {}, "a.JPG"},
        {"a.Jpg.bmp", How::EnterKey, ".JPG", {}, "a.JPG"},
        {"a.png", How::OkButton, ".JPG", {}, "a.png.JPG"},
        {"a.jpeg", How::OkButton, ".JPG", {}, "a.jpeg.JPG"},
        {"my.jpgfile", How::EnterKey, ".JPG", {}, "myfile.JPG"},
        // Nothing left of the name: "_", never a name of the format alone (hidden).
        {".jpg", How::OkButton, ".JPG", {}, "_.JPG"},
        {".jpg", How::OkButton, ".JPG", {"_.JPG"}, "_—1.JPG"},
        // Removing ".jpg" joins a new ".bmp": after it with the button, before it with Enter.
        {".bm.jpgp", How::OkButton, ".JPG", {}, "_bmp.JPG"},
        {".bm.jpgp", How::EnterKey, ".JPG", {}, "_.JPG"},
        {"b1", How::EnterKey, ".BMP", {}, "b1.BMP"},
        // Names from outside stay one file in the folder.
        {"../../x", How::EnterKey, ".JPG", {}, "_._.._x.JPG"},
        {"..\\..\\x", How::OkButton, ".JPG", {}, "_._.._x.JPG"},
        {".hidden", How::OkButton, ".JPG", {}, "_hidden.JPG"},
        {"班级/张三", How::OkButton, ".JPG", {}, "班级_张三.JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Files() returns a copy, so deleting while looping over it does not disturb the
        // iteration.
        for (const std::string& p : Files()) fs::remove(folder_ + "/" + p);
        for (const std::string& p : c.present) testsupport::WriteBytes(folder_ + "/" + p, {'o'});
        BatchSettings.format = c.format;
        // The previous case moved its photo away, so each case writes a new one, named with the
        // format under test.
        BatchSession.pendingPhotoPath = PrivateTempFolder() + "临时C" + c.format;
        testsupport::WriteBytes(BatchSession.pendingPhotoPath, kPhoto);
        stayedOpen_ = false;
        gui::DialogScript script;
        WithDialog([&] { Type(QString::fromUtf8(c.typed), c.how); });
        EXPECT_FALSE(stayedOpen_);
        EXPECT_TRUE(script.Shown().empty());
        // Comparing the whole listing shows that exactly one file was added and none was renamed
        // or lost.
        std::set<std::string> expected = c.present;
        expected.insert(c.expected);
        EXPECT_EQ(Files(), expected);
        EXPECT_EQ(testsupport::ReadBytes(folder_ + "/" + c.expected), kPhoto);
        for (const std::string& p : c.present)
            EXPECT_EQ(testsupport::ReadBytes(folder_ + "/" + p).size(), 1u);
        EXPECT_FALSE(FileExists(BatchSession.pendingPhotoPath)) << "the pending photo is moved";
    }
}

TEST_F(PhotoNameDialogTest, AnEmptyNameIsRefusedAndTheDialogStays) {
    for (const char* typed : {"", "   ", "\xE3\x80\x80 "}) {
        SCOPED_TRACE(typed);
        gui::DialogScript script;
        stayedOpen_ = false;
        // The photo is written only once, in SetUp. The second and third rounds therefore also
        // depend on the earlier refusal and close box having kept it.
        WithDialog([&] { Type(QString::fromUtf8(typed), How::EnterKey); });
        EXPECT_TRUE(stayedOpen_);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().text, QStringLiteral("新照片命名不能为空。"));
        EXPECT_EQ(script.Last().caption, QStringLiteral("提示"));
        EXPECT_EQ(script.Last().icon, gui::Icon::Info);
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(FileExists(BatchSession.pendingPhotoPath)) << "the close box keeps the photo";
    }
}

TEST_F(PhotoNameDialogTest, AFailedCopyIsSaidKeepsThePhotoAndTheDialog) {
    gui::DialogScript script;
    WithDialog([&] {
        // The folder is removed while the dialog is already open, so the failure comes from the
        // copy and not from opening the dialog.
        fs::remove_all(folder_);  // the save folder went away after the shot
        Type(QStringLiteral("A01"), How::OkButton);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().caption, QStringLiteral("提示"));
        EXPECT_TRUE(script.Last().text.contains(QStringLiteral("A01.JPG")));
        EXPECT_TRUE(script.Last().text.contains(QStringLiteral("保存目录不存在")));
        EXPECT_TRUE(PhotoNameDialogOpen());
        EXPECT_TRUE(FileExists(BatchSession.pendingPhotoPath));
        // The folder is back: another try with the same dialog succeeds.
        fs::create_directory(folder_);
        QTest::mouseClick(PhotoNameUi().按钮1, Qt::LeftButton);
    });
    // The retry needed only the button because the box still held "A01". This time the dialog
    // closed by itself.
    EXPECT_FALSE(stayedOpen_);
    EXPECT_EQ(Files(), std::set<std::string>{"A01.JPG"});
    EXPECT_FALSE(FileExists(BatchSession.pendingPhotoPath));
}

TEST_F(PhotoNameDialogTest, EnterAcceptsOnce) {
    gui::DialogScript script;
    WithDialog([&] {
        // Focus leaves the name box and returns before Enter is pressed. If that or the second
        // Enter caused another accept, an extra file such as "A01—1.JPG" or a message box would
        // show it.
        PhotoNameUi().按钮1->setFocus();
        PhotoNameUi().编辑框1->setFocus();
        Type(QStringLiteral("A01"), How::EnterKey);
        // A second Enter queued behind the first.
        QTest::keyClick(PhotoNameUi().编辑框1, Qt::Key_Return);
    });
    EXPECT_EQ(Files(), std::set<std::string>{"A01.JPG"});
    EXPECT_TRUE(script.Shown().empty());
}

}  // namespace
