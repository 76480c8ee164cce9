// The dialog service: scripted answers for tests, Qt's message box for the program.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "platform/gui/dialogs.h"
#include "platform/gui/qt_translations.h"

#include "common/test_support.h"

namespace {

// Turns Qt text into UTF-8 std::string, so it compares with plain literals and a failed check
// prints readable characters.
std::string S(const QString& s) { return s.toStdString(); }

// Constructing the script makes it the current service, so the calls through Dialogs() below take
// its queued answers instead of opening windows. One queue serves different dialog kinds: Yes goes
// to the message box, the path to the save dialog, the cancel to the open dialog and the font to
// the font dialog. The order of the calls must therefore match the order of the answers.
TEST(DialogScript, AnswersInOrderAndRecordsWhatWasShown) {
    gui::DialogScript script;
    script.Answer(gui::Reply::Yes);
    script.Path("/tmp/photo");
    script.Cancel();
    script.Font(gui::FontChoice{"宋体", 20, true});

    EXPECT_EQ(
        gui::Dialogs().MessageBox("继续吗？", "询问", gui::Buttons::YesNo, gui::Icon::Question),
        gui::Reply::Yes);
    // The scripted path has no extension, so the expected result shows that a scripted answer
    // still gets the default one: "/tmp/photo" comes back as "/tmp/photo.jpg". The initial path is
    // only recorded and doesn't affect the answer.
    gui::SaveOptions save;
    save.defaultExtension = ".jpg";
    save.initialPath = "/tmp/last.jpg";
    EXPECT_EQ(gui::Dialogs().GetSaveFileName("采集框内图象另存为：", "图片文件|*.jpg", save),
              "/tmp/photo.jpg");
    EXPECT_EQ(gui::Dialogs().GetOpenFileName("打开图片文件", "图片文件|*.bmp;*.jpg", {}),
              std::nullopt);
    const auto font = gui::Dialogs().ChooseFont({"宋体", 9});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize, 20);
    // Nothing scripted: an OK box answers Ok, a question No, a dialog is cancelled.
    EXPECT_EQ(gui::Dialogs().MessageBox("a", "提示", gui::Buttons::Ok, gui::Icon::Info),
              gui::Reply::Ok);
    EXPECT_EQ(gui::Dialogs().MessageBox("b", "询问：", gui::Buttons::YesNo, gui::Icon::Question),
              gui::Reply::No);
    EXPECT_EQ(gui::Dialogs().BrowseForFolder("请选择或者新建一个文件夹", ""), std::nullopt);

    // Seven calls were made: entries 0 to 3 used up the four queued answers, and entries 4 to 6
    // fell back to the defaults and are marked unscripted. For file dialogs the text field holds
    // the filter.
    const auto& shown = script.Shown();
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(S(shown[0].caption), "询问");
    EXPECT_EQ(S(shown[0].text), "继续吗？");
    EXPECT_EQ(shown[0].buttons, gui::Buttons::YesNo);
    EXPECT_EQ(shown[0].icon, gui::Icon::Question);
    EXPECT_EQ(shown[1].kind, gui::DialogKind::Save);
    EXPECT_EQ(S(shown[1].save.initialPath), "/tmp/last.jpg");
    EXPECT_EQ(S(shown[2].caption), "打开图片文件");
    EXPECT_EQ(S(shown[2].text), "图片文件|*.bmp;*.jpg");
    EXPECT_FALSE(shown[3].unscripted);
    EXPECT_TRUE(shown[4].unscripted);
    EXPECT_TRUE(shown[6].unscripted);
    EXPECT_EQ(shown[6].kind, gui::DialogKind::Folder);
}

// Scripts nest like a stack: each one's destructor puts back the service that was current when it
// was built, so they must end in reverse order. Block scopes guarantee that here.
TEST(DialogScript, RemovingTheScriptPutsThePreviousServiceBack) {
    gui::DialogService* real = &gui::Dialogs();
    {
        gui::DialogScript outer;
        {
            gui::DialogScript inner;
            EXPECT_EQ(&gui::Dialogs(), &inner);
        }
        EXPECT_EQ(&gui::Dialogs(), &outer);
    }
    EXPECT_EQ(&gui::Dialogs(), real);
}

TEST(FileDialogs, FilterAndDefaultExtension) {
    EXPECT_EQ(S(gui::QtFilterOf("图片文件|*.bmp;*.jpg;*.gif;*.png;*.tiff;*.jpeg")),
              "图片文件 (*.bmp *.jpg *.gif *.png *.tiff *.jpeg)");
    // Labels and patterns alternate between the bars. Each pair becomes "label (patterns)" with
    // semicolons turned into spaces, and pairs are joined by ";;". A label that already lists its
    // patterns is kept whole, so they appear twice in this string.
    EXPECT_EQ(S(gui::QtFilterOf("图片文件 *.jpg *.bmp|*.jpg;*.bmp|全部|*.*")),
              "图片文件 *.jpg *.bmp (*.jpg *.bmp);;全部 (*.*)");
    struct Case {
        const char* path;
        const char* ext;
        const char* result;
    };
    // An extension is added only when the file name has none. It may be given with or without its
    // point, and an empty one leaves the path alone.
    const Case cases[] = {
        {"/tmp/a", ".jpg", "/tmp/a.jpg"},
        {"/tmp/a.png", ".jpg", "/tmp/a.png"},
        {"/tmp/v1.0/a", ".jpg", "/tmp/v1.0/a.jpg"},  // a point in a folder name is no extension
        {"/tmp/a", "", "/tmp/a"},
        {"/tmp/a", "bmp", "/tmp/a.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(gui::WithDefaultExtension(c.path, c.ext)), c.result) << c.path;
}

// The real save dialog: the filter shows the program's label once, and a name in a folder
// that does not exist keeps the user in the dialog.
TEST(RealSaveDialog, ShowsTheLabelOnceAndWantsAnExistingFolder) {
    testsupport::ScratchDir folder;
    ASSERT_TRUE(folder.ok());
    QString filterShown, warning;
    bool stayed = false;
    // GetSaveFileName blocks in the dialog's own event loop, so the timer is queued first and
    // fires once the dialog is up. Capturing locals by reference works because they outlive that
    // blocking call.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            filterShown = combo->itemText(0);
        }
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(folder.File("missing/a.jpg")));
        // Queued before accept is called, because accept doesn't return while the warning is open;
        // this nested timer is what closes it.
        QTimer::singleShot(0, [&] {  // the warning over the dialog
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            warning = box->text();
            box->buttons().first()->click();
        });
        // accept is protected in QFileDialog, so it is called by name through the meta-object. On
        // the same thread the call is direct, and the next line runs only after the warning has
        // been dismissed.
        QMetaObject::invokeMethod(dlg, "accept");
        stayed = dlg->isVisible() && QApplication::activeModalWidget() == dlg;
        // The scratch folder exists, so this second accept closes the dialog and lets
        // GetSaveFileName return.
        name->setText(QString::fromStdString(folder.File("a.jpg")));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    gui::SaveOptions options;
    options.defaultExtension = ".jpg";
    const auto chosen = gui::QtDialogService().GetSaveFileName(
        "采集框内图象另存为：", "图片文件 *.jpg *.bmp|*.jpg;*.bmp", options);
    EXPECT_EQ(S(filterShown), "图片文件 *.jpg *.bmp");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(warning.contains(QString::fromStdString(folder.File("missing")))) << S(warning);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(S(*chosen), S(QString::fromStdString(folder.File("a.jpg"))));
}

TEST(RealMessageBox, ShowsCaptionLineBreaksAndYesNo) {
    QString title, text;
    QStringList buttons;
    // Same pattern as for the save dialog: the handler waits in the queue until the modal box runs
    // its loop, reads what it shows, then clicks to end it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->buttons().first()->click();  // 是
    });
    const gui::Reply reply = gui::QtDialogService().MessageBox(
        "第一行\r\n第二行", "询问", gui::Buttons::YesNo, gui::Icon::Question);
    EXPECT_EQ(reply, gui::Reply::Yes);
    EXPECT_EQ(S(title), "询问");
    // The carriage return is dropped, so "\r\n" arrives as a single line break.
    EXPECT_EQ(S(text), "第一行\n第二行");
    EXPECT_EQ(buttons.size(), 2);
}

}  // namespace

namespace {

// Qt's own texts in the program's language once its translations are loaded: the file
// dialog's labels and buttons, the standard buttons of a message box.
TEST(QtTranslations, StandardDialogsSpeakChinese) {
    // Loaded before the widgets are built, so that they pick up the translated texts.
    ASSERT_TRUE(gui::LoadQtTranslations());
    QFileDialog dlg(nullptr, QStringLiteral("打开"));
    // Only Qt's own dialog has child widgets that can be found by object name; a native one would
    // have no such label.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = dlg.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(S(lookIn->text()), "Look in:");
    // Being different from the English text isn't enough: at least one character must lie in the
    // CJK range 4E00 to 9FFF.
    EXPECT_TRUE(
        lookIn->text().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
        << S(lookIn->text());
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    EXPECT_NE(S(box.button(QMessageBox::Yes)->text()), "&Yes");
    EXPECT_TRUE(box.button(QMessageBox::Yes)
                    ->text()
                    .contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
        << S(box.button(QMessageBox::Yes)->text());
}

}  // namespace
