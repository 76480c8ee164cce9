// BatchSettingsWindow through its real controls: what it shows, the choices it stores at
// once, the checks of 确定 with their messages, the folder browser, and the file it writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "camera/batch_calls.h"
#include "camera/batch_settings_file.h"
#include "camera/batch_settings_window.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"
#include "workspace/main_window.h"

#include "camera/batch_folders.h"

#include "common/program_records.h"

namespace fs = std::filesystem;

namespace {

// Runs the settings window the way a user meets it. The main window is loaded first because OK
// takes the frame width, height and JPG size from its boxes, and a test's steps run as a callback
// while the settings window is open.
class BatchSettingsWindowTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(dirs_.ok());
        BatchSettings.format = ".JPG";
        LoadMainWindow(false);
        folder_ = dirs_.folder();
    }

    // Opens the window as 速拍设置 does; `user` runs inside it. Returns whether the window was
    // still open afterwards (it is then closed with its close box).
    bool WithWindow(const std::function<void(BatchSettingsWindowUi&)>& user) {
        bool stayed = false;
        // The button handler below returns only once the window is closed, so the steps have to be
        // queued beforehand; the timer then fires in the window's own event loop. Capturing by
        // reference works because this function is still waiting in that call when the callback
        // runs.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(BatchSettingsWindowOpen());
            ASSERT_TRUE(QTest::qWaitForWindowActive(BatchSettingsUi().window));
            user(BatchSettingsUi());
            // Has to be read before the close below, or a window that refused the OK would look
            // like one that accepted it.
            stayed = BatchSettingsWindowOpen();
            if (stayed) BatchSettingsUi().window->close();
        });
        OnBatchSettingsButtonClick();
        // Deferred deletions wait for an event loop, and none runs in the test body. Sending them
        // here removes the old window before the check and before the next opening.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(BatchSettingsWindowOpen());
        return stayed;
    }

    static void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // it is emitted by hand to run the window's handler.
        emit combo->activated(index);
    }
    static void TypeInto(QLineEdit* box, const QString& text) {
        // With everything selected, insert replaces the old text, and inserting an empty string
        // clears the box.
        box->selectAll();
        box->insert(text);
    }
    static void ClickOk(BatchSettingsWindowUi& ui) {
        QTest::mouseClick(ui.确定速拍设置按钮, Qt::LeftButton);
    }

    std::string SettingsFile() const { return dirs_.SettingsFile(); }

    testsupport::BatchFolders dirs_;
    std::string folder_;
};

TEST_F(BatchSettingsWindowTest, TheLayoutHasItsExactItems) {
    WithWindow([](BatchSettingsWindowUi& ui) {
        EXPECT_EQ(ui.window->windowTitle(), QStringLiteral("批量速拍设置"));
        EXPECT_EQ(ui.window->ClientSize(), QSize(474, 253));
        const QStringList formats = {QStringLiteral(" *.JPG"), QStringLiteral(" *.BMP"),
                                     QStringLiteral(" *.GIF")};
        // The position in this list is the naming mode that gets stored: 0 names by time, 1 by
        // number, 2 by prefix and number, 3 asks after each photo and 4 takes the names from
        // Excel.
        const QStringList modes = {
            QStringLiteral("根据拍照时间命名  如：2013-1-20 11-45-23"),
            QStringLiteral("根据拍照先后用序号命名  如： 0001   0002 "),
            QStringLiteral("自定义：如XXX 输出名称为XXX0001  XXX0002"),
            QStringLiteral("每次拍照后都弹出命名框"),
            QStringLiteral("导入EXCEL，按选中单元格内文字命名"),
        };
        ASSERT_EQ(ui.图片保存格式组合框->count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ui.图片保存格式组合框->itemText(i), formats[i]);
        ASSERT_EQ(ui.图片命名方式组合框->count(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(ui.图片命名方式组合框->itemText(i), modes[i]);
        EXPECT_EQ(ui.浏览按钮->text(), QStringLiteral("新建、浏览目录"));
        EXPECT_EQ(ui.发快门声选择框->text(), QStringLiteral("拍照时发出快门声"));
        EXPECT_EQ(ui.保存以上设置选择框->text(), QStringLiteral("保存上述设置供以后开机使用"));
        EXPECT_EQ(ui.确定速拍设置按钮->geometry(), QRect(194, 177, 80, 32));
    });
}

TEST_F(BatchSettingsWindowTest, OpeningShowsThePresentSettings) {
    BatchSettings.saveDir = folder_;
    BatchSettings.namingMode = 2;
    BatchSettings.customPrefix = "abc";
    BatchSettings.format = ".GIF";
    BatchSettings.shutterSound = 1;
    BatchSettings.keepSettings = 1;
    // In mode 2 the combo box turns editable and shows the stored prefix in place of the item's
    // text, which is why "abc" is expected below.
    WithWindow([&](BatchSettingsWindowUi& ui) {
        EXPECT_EQ(ui.图片保存目录编辑框->text().toStdString(), folder_);
        EXPECT_TRUE(ui.图片命名方式组合框->isEditable());
        EXPECT_EQ(ui.图片命名方式组合框->currentText(), QStringLiteral("abc"));
        EXPECT_EQ(ui.图片保存格式组合框->currentIndex(), 2);
        EXPECT_TRUE(ui.发快门声选择框->isChecked());
        EXPECT_TRUE(ui.保存以上设置选择框->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), ui.图片保存目录编辑框);
    });
    BatchSettings.namingMode = 3;
    BatchSettings.format = ".PNG";  // from a hand-edited file
    WithWindow([&](BatchSettingsWindowUi& ui) {
        EXPECT_FALSE(ui.图片命名方式组合框->isEditable());
        EXPECT_EQ(ui.图片命名方式组合框->currentIndex(), 3);
        // .PNG is not among the three formats offered, so the list falls back to its first entry.
        EXPECT_EQ(ui.图片保存格式组合框->currentIndex(), 0);
    });
}

TEST_F(BatchSettingsWindowTest, OkChecksTheFolderAndThePrefix) {
    // A path that exists but is no folder, for the row that must be refused all the same.
    testsupport::WriteBytes(folder_ + "/a-file", {'x'});
    struct Case {
        const char* what;
        std::string folderText;
        int mode;
        QString prefix;
        QString message;  // empty: accepted
        std::string storedDir;
        std::string storedPrefix;
    };
    const QString kFolderMessage = QStringLiteral("请设置正确的图片保存目录。");
    const QString kPrefixMessage = QStringLiteral("自定义命名不能为空。");
    const Case cases[] = {
        {"empty folder text", "", 0, {}, kFolderMessage, "", ""},
        {"a folder that is not there", folder_ + "/missing", 1, {}, kFolderMessage, "", ""},
        {"a file, not a folder", folder_ + "/a-file", 1, {}, kFolderMessage, "", ""},
        {"the folder is checked before the prefix", "", 2, QStringLiteral("  "), kFolderMessage, "",
         ""},
        {"a prefix of blanks", folder_, 2, QStringLiteral("  "), kPrefixMessage, "", ""},
        {"a prefix of full-width blanks", folder_, 2, QStringLiteral("\u3000\u3000"),
         kPrefixMessage, "", ""},
        {"an empty prefix", folder_, 2, QString(), kPrefixMessage, "", ""},
        {"a prefix is trimmed", folder_, 2, QStringLiteral("  abc "), {}, folder_, "abc"},
        {"a full-width blank inside the prefix stays",
         folder_,
         2,
         QStringLiteral("\u3000a\u3000b "),
         {},
         folder_,
         "a\u3000b"},
        {"a trailing separator goes", folder_ + "/", 1, {}, {}, folder_, ""},
        {"the root folder stays", "/", 0, {}, {}, "/", ""},
        {"outside mode 2 the prefix is empty", folder_, 3, {}, {}, folder_, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Accepted rows store into the record, so both fields are emptied again; otherwise a later
        // refusal could not be told from a value left over.
        BatchSettings.saveDir = "";
        BatchSettings.customPrefix = "";
        gui::DialogScript script;
        const bool stayed = WithWindow([&](BatchSettingsWindowUi& ui) {
            TypeInto(ui.图片保存目录编辑框, QString::fromStdString(c.folderText));
            Choose(ui.图片命名方式组合框, c.mode);
            // The combo box has a line edit only while it is editable, so mode 2 must be chosen
            // first. Choosing it also empties the field, and a prefix typed earlier would be lost.
            if (c.mode == 2) TypeInto(ui.图片命名方式组合框->lineEdit(), c.prefix);
            ClickOk(ui);
            if (c.message == kPrefixMessage) {
                QWidget* f = QApplication::focusWidget();
                // An editable combo box shares the focus with its line edit, so either one counts
                // as the cursor being back in the prefix field.
                EXPECT_TRUE(f == ui.图片命名方式组合框 || f == ui.图片命名方式组合框->lineEdit());
            }
        });
        // A refused OK leaves the window open for correction; an accepted one closes it.
        EXPECT_EQ(stayed, !c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(script.Shown().empty());
        } else {
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Last().text, c.message);
            EXPECT_EQ(script.Last().caption, QStringLiteral("提醒："));
            EXPECT_EQ(script.Last().icon, gui::Icon::Info);
        }
        EXPECT_EQ(BatchSettings.saveDir, c.storedDir);
        EXPECT_EQ(BatchSettings.customPrefix, c.storedPrefix);
    }
}

TEST_F(BatchSettingsWindowTest, ChoosingModeTwoEmptiesThePrefixField) {
    BatchSettings.saveDir = folder_;
    BatchSettings.namingMode = 2;
    BatchSettings.customPrefix = "old";
    gui::DialogScript script;
    const bool stayed = WithWindow([&](BatchSettingsWindowUi& ui) {
        // The window opens in mode 2 showing "old". Choosing the same mode again still empties the
        // field, so the OK that follows is refused.
        Choose(ui.图片命名方式组合框, 2);
        EXPECT_TRUE(ui.图片命名方式组合框->currentText().isEmpty());
        ClickOk(ui);
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().text, QStringLiteral("自定义命名不能为空。"));
    // The refused OK left the stored prefix alone, although the field on screen was already empty.
    EXPECT_EQ(BatchSettings.customPrefix, "old");
}

TEST_F(BatchSettingsWindowTest, ChoicesAreStoredAtOnceEvenWithoutOk) {
    WithWindow([&](BatchSettingsWindowUi& ui) {
        Choose(ui.图片保存格式组合框, 2);
        Choose(ui.图片命名方式组合框, 1);
        QTest::mouseClick(ui.发快门声选择框, Qt::LeftButton);
        TypeInto(ui.图片保存目录编辑框, QString::fromStdString(folder_));
        QTest::mouseClick(ui.保存以上设置选择框, Qt::LeftButton);
        // Mode 1 has no prefix to type, so the combo box is a plain list.
        EXPECT_FALSE(ui.图片命名方式组合框->isEditable());
    });
    EXPECT_EQ(BatchSettings.format, ".GIF");
    EXPECT_EQ(BatchSettings.namingMode, 1);
    EXPECT_EQ(BatchSettings.shutterSound, 1);
    // The close box discards the folder and keep-settings, and writes nothing.
    EXPECT_EQ(BatchSettings.saveDir, "");
    // The tick was set on screen, but it reaches the record only through an accepted OK, unlike
    // format, naming mode and shutter sound.
    EXPECT_EQ(BatchSettings.keepSettings, 0);
    EXPECT_FALSE(FileExists(BatchSettingsFilePath()));
}

TEST_F(BatchSettingsWindowTest, TheFolderBrowserFillsTheBoxAndCancellingEmptiesIt) {
    gui::DialogScript script;
    // The answers are used in order: the first browse gets the folder, the second is cancelled.
    script.Path(QString::fromStdString(folder_));
    script.Cancel();
    WithWindow([&](BatchSettingsWindowUi& ui) {
        TypeInto(ui.图片保存目录编辑框, QStringLiteral("/typed"));
        QTest::mouseClick(ui.浏览按钮, Qt::LeftButton);
        EXPECT_EQ(ui.图片保存目录编辑框->text().toStdString(), folder_);
        QTest::mouseClick(ui.浏览按钮, Qt::LeftButton);
        // Cancelling does not bring back the folder that was there before; the box ends up empty.
        EXPECT_TRUE(ui.图片保存目录编辑框->text().isEmpty());
    });
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].kind, gui::DialogKind::Folder);
    EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("请选择或者新建一个文件夹"));
}

TEST_F(BatchSettingsWindowTest, OkWritesTheNineKeysOrEmptiesThem) {
    // The settings window has no fields for these; OK reads them from the main window, and they
    // must turn up in the file as 宽, 高 and 体积.
    Main().像宽编辑框->SetTextFromCode(QStringLiteral("358"));
    Main().像高编辑框->SetTextFromCode(QStringLiteral("441"));
    Main().数值编辑框->SetTextFromCode(QStringLiteral("30"));
    WithWindow([&](BatchSettingsWindowUi& ui) {
        TypeInto(ui.图片保存目录编辑框, QString::fromStdString(folder_));
        Choose(ui.图片命名方式组合框, 2);
        TypeInto(ui.图片命名方式组合框->lineEdit(), QStringLiteral("abc"));
        QTest::mouseClick(ui.发快门声选择框, Qt::LeftButton);
        QTest::mouseClick(ui.保存以上设置选择框, Qt::LeftButton);
        ClickOk(ui);
    });
    EXPECT_EQ(BatchSettings.keepSettings, 1);
    const std::string kept = SettingsFile();
    for (const std::string& line :
         {"目录=" + folder_, std::string("格式=.JPG"), std::string("方式=2"),
          std::string("命名=abc"), std::string("是否=真"), std::string("宽=358"),
          std::string("高=441"), std::string("体积=30")}) {
        // The line end is part of the search text, so 宽=358 cannot be met by a longer number such
        // as 3580.
        EXPECT_NE(kept.find(line + "\n"), std::string::npos) << line << " in\n" << kept;
    }
    WithWindow([&](BatchSettingsWindowUi& ui) {
        // The window opens with the box ticked because keep-settings is now 1, so one click
        // unticks it. Folder and prefix come back from the record, and OK passes its checks with
        // nothing typed.
        QTest::mouseClick(ui.保存以上设置选择框, Qt::LeftButton);  // untick
        ClickOk(ui);
    });
    EXPECT_EQ(BatchSettings.keepSettings, 0);
    const std::string emptied = SettingsFile();
    // The folder is an absolute path, so a value that was kept would start with a slash.
    EXPECT_EQ(emptied.find("目录=/"), std::string::npos) << emptied;
    EXPECT_NE(emptied.find("目录=\n"), std::string::npos) << emptied;
    EXPECT_NE(emptied.find("宽=\n"), std::string::npos) << emptied;
}

}  // namespace
