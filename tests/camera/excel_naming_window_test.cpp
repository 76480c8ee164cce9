// ExcelNamingWindow driven through its real controls: import through the scripted open dialog,
// clicks on the tree and the grid, the close question, and what a mode-4 batch shot asks of it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "camera/excel_calls.h"
#include "camera/excel_naming_window.h"
#include "camera/records.h"
#include "common/program_records.h"
#include "common/test_support.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "workspace/records.h"

namespace {

// Control and dialog texts are QString and need this conversion. The string fields of ExcelNaming
// hold UTF-8 bytes and are compared with plain literals directly.
QString U(const char* s) { return QString::fromUtf8(s); }

std::string Workbook(const char* name) {
    return testsupport::Fixture("platform", std::string("sheets/") + name);
}

// The window is already open when a test body starts, so a test that needs other starting
// conditions closes it and calls Open again. The script plays the user in the dialogs: answers are
// queued first, then the click or close that raises the dialog runs it to its end.
class ExcelNamingWindowTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Open();
    }
    void TearDown() override {
        // Closing from code asks no question, so a name still chosen at the end of a test raises
        // no dialog here. The call also runs after tests that have closed the window themselves.
        CloseExcelNamingWindow();
        // Objects released with deleteLater wait for an event loop that no longer runs at this
        // point. Sending the deferred deletes by hand destroys them before the base class tears
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramTest::TearDown();
    }
    // ASSERT_NE needs a function returning void and, when it fails, leaves only this function, not
    // the test that called it.
    void Open() {
        LoadExcelNamingWindow();
        ui = ExcelNamingUi();
        ASSERT_NE(ui, nullptr);
    }
    SheetGridView* Grid() const { return ui->高级表格1; }
    QTreeWidget* Tree() const { return ui->树型框1; }
    QString Hint() const { return ui->命名状态条->PartText(0); }

    void Import(const std::string& path) {
        // The path is queued before the click because the open dialog runs inside the click, which
        // returns only when the import is over.
        script.Path(QString::fromStdString(path));
        QTest::mouseClick(ui->导入EXCEL按钮, Qt::LeftButton);
    }
    void ClickGrid(int x, int y) {
        // The viewport receives the mouse events of a scrolling view, and the coordinates count
        // from its top left corner, header row and column included.
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    }
    // visualItemRect answers in viewport coordinates, and only for an item that is laid out, so
    // the workbook above a sheet item must be expanded.
    void ClickTreeItem(QTreeWidgetItem* item) {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                          Tree()->visualItemRect(item).center());
    }
    // Closes whatever modal window the code under test opens (the batch settings window).
    static void CloseModalsSoon() {
        // This must be armed before the call that opens the modal window, since that call blocks.
        // The timer then fires inside the modal window's own event loop; if no modal window is up
        // after 50 ms, nothing happens.
        QTimer::singleShot(50, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
    }

    gui::DialogScript script;
    // Not updated when the window closes: after a close it must be fetched again, by Open or from
    // ExcelNamingUi, before it is used.
    ExcelNamingWindowUi* ui = nullptr;
};

TEST_F(ExcelNamingWindowTest, CreatedAtTheLeftEdgeWithTheFirstHintAndADesignGrid) {
    EXPECT_EQ(ExcelNaming.windowOpen, 1);
    EXPECT_EQ(ExcelNaming.fileImported, 0);
    EXPECT_EQ(ExcelNaming.cellText, "");
    EXPECT_GE(ExcelNaming.excelVersion, 12);  // .xlsx is always readable
    EXPECT_EQ(ui->window->Position().x(), 0);
    EXPECT_TRUE(ui->window->isVisible());
    // With no parent and no modality it is a top-level window of its own, and other windows stay
    // usable beside it.
    EXPECT_EQ(ui->window->parentWidget(), nullptr);
    EXPECT_FALSE(ui->window->isModal());
    EXPECT_EQ(ui->window->windowTitle(), U("导入EXCEL，按所选单元格文字命名即将拍照的图片"));
    EXPECT_EQ(Hint(), U("请先导入EXCEL文件，再点击有文字的单元格。"));
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    // These 4 x 4 cells are the empty design grid and come from no workbook; an import replaces
    // the counts.
    EXPECT_EQ(Grid()->Rows(), 4);
    EXPECT_EQ(Grid()->Columns(), 4);
    EXPECT_EQ(Grid()->RowHeight(0), 20);
    EXPECT_EQ(Grid()->ColumnWidth(0), 30);
    // A header row of 20 and a header column of 30, then data rows of 24 and data columns of 60:
    // the click tests calculate their pixel positions from these sizes.
    EXPECT_EQ(Grid()->RowHeight(1), 24);
    EXPECT_EQ(Grid()->ColumnWidth(3), 60);
    EXPECT_FALSE(ui->下跳选择框->isChecked());
    struct Place {
        QWidget* control;
        int left, top, width, height;
    };
    const Place places[] = {
        {ui->导入EXCEL按钮, 8, 4, 128, 28},
        {ui->下跳选择框, 284, 8, 140, 24},
        {Tree(), 8, 36, 128, 412},
        {Grid(), 144, 36, 280, 412},
    };
    for (const Place& p : places) {
        EXPECT_EQ(gui::Left(p.control), p.left) << p.control->objectName().toStdString();
        EXPECT_EQ(gui::Top(p.control), p.top) << p.control->objectName().toStdString();
        EXPECT_EQ(gui::Width(p.control), p.width) << p.control->objectName().toStdString();
        EXPECT_EQ(gui::Height(p.control), p.height) << p.control->objectName().toStdString();
    }
    // Loading it again opens no second window.
    LoadExcelNamingWindow();
    EXPECT_EQ(ExcelNamingUi(), ui);
}

TEST_F(ExcelNamingWindowTest, FrameCorrectionAndResizeFormulas) {
    // The window opened by SetUp has to go first, because loading it while it is open only keeps
    // the existing one and the new frame extras would not show in its opening size.
    CloseExcelNamingWindow();
    AppState.frameExtraWidth = -8;
    AppState.frameExtraHeight = -32;
    Open();
    // The extras are negative and are subtracted, so they add 8 and 32 in the formulas. At the
    // opening size that gives a grid height of 475 + 32 - 95 = 412, a grid width of 432 + 8 - 160
    // = 280 and a box position of 432 + 8 - 156 = 284.
    EXPECT_EQ(ui->window->OuterWidth(), 432);
    EXPECT_EQ(ui->window->OuterHeight(), 475);
    EXPECT_EQ(gui::Height(Tree()), 412);
    EXPECT_EQ(gui::Height(Grid()), 412);
    EXPECT_EQ(gui::Width(Grid()), 280);
    EXPECT_EQ(gui::Left(ui->下跳选择框), 284);
    ui->window->SetOuterSize(600, 700);
    EXPECT_EQ(gui::Height(Tree()), 700 + 32 - 95);
    EXPECT_EQ(gui::Height(Grid()), 637);
    EXPECT_EQ(gui::Width(Grid()), 600 + 8 - 160);
    EXPECT_EQ(gui::Left(ui->下跳选择框), 600 + 8 - 156);
    // Only the right and bottom edges of the grid follow the window; its left edge stays, and the
    // tick box moves sideways only.
    EXPECT_EQ(gui::Left(Grid()), 144);
    EXPECT_EQ(gui::Top(ui->下跳选择框), 8);
    // The status bar lies along the bottom edge.
    EXPECT_EQ(gui::Top(ui->命名状态条) + gui::Height(ui->命名状态条), ui->window->ClientHeight());
}

TEST_F(ExcelNamingWindowTest, ImportListsTheSheetsAndShowsTheFirst) {
    Import(Workbook("class_xlwt.xls"));
    ASSERT_EQ(script.Shown().size(), 1u);
    const gui::ShownDialog& dialog = script.Shown()[0];
    EXPECT_EQ(dialog.kind, gui::DialogKind::Open);
    EXPECT_EQ(dialog.text, U("*.xls、*.xlsx|*.xls;*.xlsx"));
    EXPECT_TRUE(dialog.open.initialFolder.endsWith('/'));
    EXPECT_TRUE(dialog.open.mustExist);

    EXPECT_EQ(ExcelNaming.fileImported, 1);
    EXPECT_EQ(ExcelNaming.workbookName, Workbook("class_xlwt.xls"));
    // The stored sheet name carries a closing "$" that the tree leaves out.
    EXPECT_EQ(ExcelNaming.sheetName, "三班$");
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* book = Tree()->topLevelItem(0);
    EXPECT_EQ(book->text(0), U("class_xlwt.xls"));
    EXPECT_TRUE(book->isExpanded());
    ASSERT_EQ(book->childCount(), 1);
    EXPECT_EQ(book->child(0)->text(0), U("三班"));
    EXPECT_FALSE(book->icon(0).isNull());
    EXPECT_FALSE(book->child(0)->icon(0).isNull());
    // The import itself selects the first sheet; no item has been clicked.
    EXPECT_EQ(Tree()->currentItem(), book->child(0));

    // 3 records of 2 fields: 4 rows and 3 columns under an empty header row and column.
    EXPECT_EQ(Grid()->Rows(), 4);
    EXPECT_EQ(Grid()->Columns(), 3);
    EXPECT_EQ(ExcelNaming.gridRows, 4);
    EXPECT_EQ(ExcelNaming.gridColumns, 3);
    EXPECT_EQ(Grid()->RowHeight(0), 20);
    EXPECT_EQ(Grid()->ColumnWidth(0), 30);
    const char* expected[4][3] = {
        {"", "", ""}, {"", "周一", "S01"}, {"", "吴二", "S02"}, {"", "郑三", "S03"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Grid()->Text(r, c), U(expected[r][c])) << r << "," << c;
    }
    EXPECT_EQ(Hint(), U("请点击有文字的单元格，以其文字命名将拍照的图片。"));
    EXPECT_EQ(ExcelNaming.cellText, "");  // nothing is chosen by the import
}

TEST_F(ExcelNamingWindowTest, SheetsChosenInTheTree) {
    Import(Workbook("roster_lo.xls"));
    QTreeWidgetItem* book = Tree()->topLevelItem(0);
    ASSERT_EQ(book->childCount(), 4);
    EXPECT_EQ(book->child(1)->text(0), U("A$B"));
    EXPECT_EQ(Grid()->Rows(), 4);
    EXPECT_EQ(Grid()->Columns(), 6);
    EXPECT_EQ(Grid()->Text(1, 5), U("张三-12"));

    ClickTreeItem(book->child(1));
    EXPECT_EQ(ExcelNaming.sheetName, "A$B$");
    EXPECT_EQ(Grid()->Rows(), 6);
    EXPECT_EQ(Grid()->Columns(), 4);
    EXPECT_EQ(Grid()->Text(3, 3), U("乙"));
    EXPECT_EQ(Grid()->Text(1, 1), U("甲"));

    // An empty sheet: only the header row, and the header column beside one empty field.
    ClickTreeItem(book->child(2));
    EXPECT_EQ(ExcelNaming.sheetName, "空表$");
    EXPECT_EQ(Grid()->Rows(), 1);
    EXPECT_EQ(Grid()->Columns(), 2);
    EXPECT_EQ(ExcelNaming.gridColumns, 2);
    EXPECT_EQ(Hint(), U("请点击有文字的单元格，以其文字命名将拍照的图片。"));

    ClickTreeItem(book->child(3));
    EXPECT_EQ(Grid()->Text(1, 1), U("secret"));  // hidden sheets are listed and read

    // The workbook item changes nothing.
    ClickTreeItem(book);
    EXPECT_EQ(ExcelNaming.sheetName, "隐藏$");
    EXPECT_EQ(Grid()->Text(1, 1), U("secret"));
}

TEST_F(ExcelNamingWindowTest, ClicksCountOnlyInsideTheDataArea) {
    Import(Workbook("class_xlwt.xls"));
    // Sums: 30 + 60 + 60 = 150 wide, 20 + 3 x 24 = 92 high.
    ASSERT_EQ(Grid()->TotalWidth(), 150);
    ASSERT_EQ(Grid()->TotalHeight(), 92);
    struct Click {
        int x, y;
        const char* cellText;
    };
    const Click clicks[] = {
        {30, 50, ""},       // on the border of column 0
        {50, 20, ""},       // on the border of row 0
        {31, 21, "周一"},   // just inside the first data cell
        {10, 50, "周一"},   // the header column: nothing
        {100, 10, "周一"},  // the header row: nothing
        {149, 91, "S03"},   // the last cell's last pixel
        {150, 91, "S03"},   // right of the last column
        {100, 92, "S03"},   // below the last row
        {200, 300, "S03"},  // the empty space of the grid
        {60, 50, "吴二"},
    };
    // The clicks build on one another, because cellText lasts from one to the next. A click that
    // counts for nothing therefore expects the text of the click before it: (10, 50) still finds
    // "周一" from (31, 21). Column 1 covers x from 30 to 90 and column 2 up to 150; rows 1 to 3
    // begin at y = 20, 44 and 68. So (60, 50) is row 2, column 1, and (149, 91) is row 3, column
    // 2.
    for (const Click& c : clicks) {
        ClickGrid(c.x, c.y);
        EXPECT_EQ(ExcelNaming.cellText, c.cellText) << c.x << "," << c.y;
    }
    EXPECT_EQ(Hint(), U("以“吴二”命名即将拍照的图片，如拍多幅加序号区分。"));

    // An empty cell gives up the name: the A$B sheet has gaps.
    Import(Workbook("roster_lo.xls"));
    ClickTreeItem(Tree()->topLevelItem(0)->child(1));
    ClickGrid(31, 21);
    EXPECT_EQ(ExcelNaming.cellText, "甲");
    ClickGrid(100, 21);
    // An empty data cell clears the name, whereas a click outside the data area keeps it.
    EXPECT_EQ(ExcelNaming.cellText, "");
    EXPECT_EQ(Hint(), U("选中单元格内容为空，请点击有文字的单元格。"));
}

// Column borders are dragged in the header row and row borders in the header column, with the
// mouse; the release that ends a drag is no click, and clicks count the sizes as they are now.
TEST_F(ExcelNamingWindowTest, BordersDraggedWiderAndTallerWithTheMouse) {
    Import(Workbook("class_xlwt.xls"));
    QWidget* cells = Grid()->viewport();
    auto drag = [cells](QPoint from, QPoint to) {
        QTest::mousePress(cells, Qt::LeftButton, {}, from);
        QTest::mouseMove(cells, (from + to) / 2);
        QTest::mouseMove(cells, to);
        QTest::mouseRelease(cells, Qt::LeftButton, {}, to);
    };
    // Column 1's right border (x 90) in the header row, released over a data cell.
    drag({91, 10}, {121, 40});
    EXPECT_EQ(Grid()->ColumnWidth(1), 90);
    EXPECT_EQ(Grid()->TotalWidth(), 180);
    EXPECT_EQ(ExcelNaming.cellText, "");  // the release over cell (1, 1) took no name
    // The last column's border (x 180) from just inside it; the data area grows with it.
    drag({179, 5}, {229, 5});
    EXPECT_EQ(Grid()->ColumnWidth(2), 110);
    ClickGrid(220, 30);
    EXPECT_EQ(ExcelNaming.cellText, "S01");
    // Row 1's lower border (y 44) in the header column.
    drag({15, 43}, {15, 83});
    EXPECT_EQ(Grid()->RowHeight(1), 64);
    EXPECT_EQ(Grid()->TotalHeight(), 132);
    ClickGrid(60, 100);
    EXPECT_EQ(ExcelNaming.cellText, "吴二");
    // A drag that starts on a data cell sizes nothing.
    drag({150, 50}, {200, 50});
    EXPECT_EQ(Grid()->ColumnWidth(1), 90);
    EXPECT_EQ(Grid()->ColumnWidth(2), 110);
    // The design sizes return with the next import.
    Import(Workbook("class_xlwt.xls"));
    EXPECT_EQ(Grid()->ColumnWidth(1), 60);
    EXPECT_EQ(Grid()->RowHeight(1), 24);
}

TEST_F(ExcelNamingWindowTest, ClickBeforeAnyImportShowsTheImportHint) {
    // The point lies in row 2, column 2 of the design grid. That cell is empty, but before an
    // import the hint asks for a file and not for another cell.
    ClickGrid(100, 50);
    EXPECT_EQ(ExcelNaming.cellText, "");
    EXPECT_EQ(Hint(), U("请先导入EXCEL文件，再点击有文字的单元格。"));
}

TEST_F(ExcelNamingWindowTest, ReimportEmptiesTreeAndGridAndKeepsTheName) {
    Import(Workbook("class_xlwt.xls"));
    ClickGrid(31, 21);
    ASSERT_EQ(ExcelNaming.cellText, "周一");
    Import(Workbook("two_xlwt.xls"));
    // The chosen name is not tied to the workbook on show: it stays until another cell is clicked
    // or the window closes.
    EXPECT_EQ(ExcelNaming.cellText, "周一");
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), U("two_xlwt.xls"));
    EXPECT_EQ(Tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(Grid()->Text(1, 1), U("孙八"));
    EXPECT_EQ(Grid()->Text(3, 3), U(""));  // nothing left of the first workbook
    // A cancelled dialog changes nothing.
    script.Cancel();
    QTest::mouseClick(ui->导入EXCEL按钮, Qt::LeftButton);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), U("two_xlwt.xls"));
    EXPECT_EQ(Grid()->Text(1, 1), U("孙八"));
}

// A workbook that cannot be read is refused with a word why, as an .xlsx without Excel 2007 is:
// the tree stays empty, the grid reset, the workbook counts as imported.
TEST_F(ExcelNamingWindowTest, WorkbooksThatCannotBeReadAreRefusedWithTheReason) {
    testsupport::ScratchDir dir("excel");
    const std::string text = dir.path() + "名单.xls";
    testsupport::WriteBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'o', 'k'});
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {Workbook("roster_gnumeric95.xls"),
         "无法读取此EXCEL文件：它是Excel 5.0/95或更早版本的格式。请在EXCEL中另存为.xls（Excel "
         "97-2003）或.xlsx格式后再导入。"},
        {text, "无法读取此EXCEL文件：它不是EXCEL工作簿，或已损坏。"},
    };
    for (const Case& c : cases) {
        Import(Workbook("class_xlwt.xls"));
        ASSERT_EQ(Tree()->topLevelItemCount(), 1);
        const size_t shown = script.Shown().size();
        Import(c.path);
        ASSERT_EQ(script.Shown().size(), shown + 2) << c.message;  // the open dialog, the message
        EXPECT_EQ(script.Last().text, U(c.message));
        EXPECT_EQ(script.Last().caption, U("提示："));
        EXPECT_EQ(script.Last().buttons, gui::Buttons::Ok);
        EXPECT_EQ(script.Last().icon, gui::Icon::None);
        EXPECT_EQ(ExcelNaming.fileImported, 1);
        EXPECT_EQ(Tree()->topLevelItemCount(), 0);
        EXPECT_EQ(Grid()->Rows(), 4);
        EXPECT_EQ(Grid()->Text(1, 1), U(""));
    }
}

// The import dialog starts in the documents folder, or in the home folder when there is none.
TEST_F(ExcelNamingWindowTest, ImportDialogStartsInDocumentsElseHome) {
    testsupport::ScratchDir dir("excel-home");
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(dir.path()).chopped(1));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.path() + "config"));
    const QString root = QString::fromStdString(dir.path());
    auto startFolder = [&] {
        script.Cancel();
        QTest::mouseClick(ui->导入EXCEL按钮, Qt::LeftButton);
        return script.Last().open.initialFolder;
    };
    const QString withoutDocuments = startFolder();
    QDir(root).mkpath(U("Documents"));
    const QString withDocuments = startFolder();
    // The documents folder named in the user's XDG folders file.
    QDir(root).mkpath(U("config"));
    QDir(root).mkpath(U("文档"));
    {
        QFile dirs(root + U("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/") + U("文档").toUtf8() + "\"\n");
    }
    const QString xdgDocuments = startFolder();
    qputenv("HOME", home);
    if (config.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", config);
    }
    EXPECT_EQ(withoutDocuments, root);
    EXPECT_EQ(withDocuments, root + U("Documents/"));
    EXPECT_EQ(xdgDocuments, root + U("文档/"));
}

TEST_F(ExcelNamingWindowTest, XlsxRefusedOnlyBelowVersion12) {
    // Set after the window has opened, because by then the field already holds a version of at
    // least 12.
    ExcelNaming.excelVersion = 11;
    Import(Workbook("roster_lo.xlsx"));
    // The open dialog is the first of the two and the refusal the second.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Last().text, U("您的电脑上没有安装EXCEL2007以上版本，无法操作xlsx格式文件。"));
    EXPECT_EQ(script.Last().caption, U("提示："));
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(ExcelNaming.fileImported, 1);
    // The refusal comes before the grid is touched, so the 4 x 4 design grid is still there.
    EXPECT_EQ(Grid()->Rows(), 4);
    EXPECT_EQ(Hint(), U("请先导入EXCEL文件，再点击有文字的单元格。"));

    ExcelNaming.excelVersion = kWorkbookReaderVersion;
    Import(Workbook("roster_lo.xlsx"));
    // Only the open dialog was added, with no message after it.
    EXPECT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(Tree()->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(Grid()->Text(1, 1), U("张三"));
}

TEST_F(ExcelNamingWindowTest, CloseQuestionWhileANameIsChosen) {
    Import(Workbook("class_xlwt.xls"));
    ClickGrid(31, 21);
    // The answer is queued before close because the question is asked inside that call.
    script.Answer(gui::Reply::No);
    ui->window->close();
    // ASSERT, because the rest of the test goes on using ui, which is valid only if the window
    // stayed open.
    ASSERT_EQ(ExcelNamingUi(), ui);
    EXPECT_EQ(script.Last().text, U("关闭后将无法以单元格中的文字命名照片，是否继续关闭？"));
    EXPECT_EQ(script.Last().caption, U("询问："));
    EXPECT_EQ(script.Last().buttons, gui::Buttons::YesNo);
    EXPECT_EQ(script.Last().icon, gui::Icon::Question);
    EXPECT_EQ(ExcelNaming.cellText, "周一");
    EXPECT_EQ(ExcelNaming.windowOpen, 1);

    script.Answer(gui::Reply::Yes);
    ui->window->close();
    EXPECT_EQ(ExcelNamingUi(), nullptr);
    EXPECT_EQ(ExcelNaming.windowOpen, 0);
    EXPECT_EQ(ExcelNaming.fileImported, 0);
    EXPECT_EQ(ExcelNaming.cellText, "");

    // Opened again: empty, the workbook must be imported again. No name: no question.
    const size_t shown = script.Shown().size();
    Open();
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Grid()->Text(1, 1), U(""));
    ui->window->close();
    // With no cell chosen the close goes through at once, and the number of dialogs stays as it
    // was before the window was reopened.
    EXPECT_EQ(script.Shown().size(), shown);
    EXPECT_EQ(ExcelNamingUi(), nullptr);
}

TEST_F(ExcelNamingWindowTest, CodeCloseAsksNothing) {
    Import(Workbook("class_xlwt.xls"));
    ClickGrid(31, 21);
    // A name is chosen at this point, so a close by the user would ask; the unchanged count shows
    // that the close from code does not.
    const size_t shown = script.Shown().size();
    CloseExcelNamingWindow();
    EXPECT_EQ(script.Shown().size(), shown);
    EXPECT_EQ(ExcelNamingUi(), nullptr);
    EXPECT_EQ(ExcelNaming.windowOpen, 0);
    EXPECT_EQ(ExcelNaming.cellText, "");
}

TEST_F(ExcelNamingWindowTest, ChecksBeforeAModeFourShot) {
    // Not open: the question; Yes opens the window, No the batch settings.
    CloseExcelNamingWindow();
    script.Answer(gui::Reply::No);
    // Answering No opens the modal batch settings inside the next call, which would not return
    // unless something closed that window.
    CloseModalsSoon();
    EXPECT_FALSE(ExcelNamingReadyForShot());
    EXPECT_EQ(script.Last().text, U("当前批量命名方式需导入EXCEL文件，是否沿用此命名方式？"));
    EXPECT_EQ(script.Last().caption, U("询问"));
    EXPECT_EQ(script.Last().buttons, gui::Buttons::YesNo);
    EXPECT_EQ(script.Last().icon, gui::Icon::None);
    EXPECT_EQ(ExcelNamingUi(), nullptr);
    script.Answer(gui::Reply::Yes);
    // Even Yes gives false: the window has only just opened and there is no name for the shot yet.
    EXPECT_FALSE(ExcelNamingReadyForShot());
    // The window was opened by the code under test and not by Open, so ui still points to the
    // closed one until it is read again.
    ui = ExcelNamingUi();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ExcelNaming.windowOpen, 1);

    // Open, nothing imported.
    EXPECT_FALSE(ExcelNamingReadyForShot());
    EXPECT_EQ(script.Last().text, U("请先导入EXCEL文件。"));
    EXPECT_EQ(script.Last().caption, U("提示"));
    EXPECT_EQ(script.Last().buttons, gui::Buttons::Ok);

    // Imported, no cell chosen.
    Import(Workbook("class_xlwt.xls"));
    EXPECT_FALSE(ExcelNamingReadyForShot());
    EXPECT_EQ(script.Last().text, U("请点击有文字的单元格以其文字命名即将拍照的图片。"));
    EXPECT_EQ(script.Last().caption, U("提示"));

    ClickGrid(31, 21);
    const size_t shown = script.Shown().size();
    // Once a name is chosen the check passes without any dialog, so a batch shot is not
    // interrupted.
    EXPECT_TRUE(ExcelNamingReadyForShot());
    EXPECT_EQ(script.Shown().size(), shown);
}

TEST_F(ExcelNamingWindowTest, RowStepAfterAShotUntilTheLastRow) {
    Import(Workbook("class_xlwt.xls"));
    // x = 100 lies in column 2 and y = 21 in row 1, so the steps below run down the column S01,
    // S02, S03.
    ClickGrid(100, 21);  // S01
    ASSERT_EQ(ExcelNaming.cellText, "S01");
    // Unticked: the row stays.
    StepToNextSheetRowAfterShot();
    EXPECT_EQ(ExcelNaming.cellText, "S01");

    // The click goes to the left end of the box, halfway down its height of 24, and not to the
    // centre of its 140 width, where there may be neither the tick mark nor its text.
    QTest::mouseClick(ui->下跳选择框, Qt::LeftButton, {}, QPoint(8, 12));
    ASSERT_TRUE(ui->下跳选择框->isChecked());
    StepToNextSheetRowAfterShot();
    EXPECT_EQ(ExcelNaming.cellText, "S02");
    // The step goes from row 1 to row 2 and keeps the column.
    EXPECT_EQ(Grid()->FocusRow(), 2);
    EXPECT_EQ(Grid()->FocusColumn(), 2);
    EXPECT_EQ(Hint(), U("以“S02”命名即将拍照的图片，如拍多幅加序号区分。"));
    StepToNextSheetRowAfterShot();
    EXPECT_EQ(ExcelNaming.cellText, "S03");
    const size_t shown = script.Shown().size();
    // Row 3 is the last, so this step brings the message and leaves both the focus and the name
    // where they are.
    StepToNextSheetRowAfterShot();
    ASSERT_EQ(script.Shown().size(), shown + 1);
    EXPECT_EQ(script.Last().text, U("EXCEL光标已处于最后一行"));
    EXPECT_EQ(script.Last().caption, U("提示："));
    EXPECT_EQ(ExcelNaming.cellText, "S03");
    EXPECT_EQ(Grid()->FocusRow(), 3);

    // A step onto an empty cell: the empty-cell hint, no name.
    Import(Workbook("roster_lo.xls"));
    ClickTreeItem(Tree()->topLevelItem(0)->child(1));
    ClickGrid(31, 21);
    ASSERT_EQ(ExcelNaming.cellText, "甲");
    // The tick has lasted through the new import, so the step is taken without another click on
    // the box. It goes from "甲" in row 1 to the empty cell below, with the same result as a click
    // on an empty cell.
    StepToNextSheetRowAfterShot();
    EXPECT_EQ(ExcelNaming.cellText, "");
    EXPECT_EQ(Hint(), U("选中单元格内容为空，请点击有文字的单元格。"));
}

}  // namespace
