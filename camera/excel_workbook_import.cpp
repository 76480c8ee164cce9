// Importing a workbook: the open dialog, the sheet list in the tree, opening a sheet and
// filling the grid with its texts.
#include "camera/excel_workbook_import.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidget>
#include <memory>

#include "camera/excel_naming_window.h"
#include "camera/records.h"
#include "platform/gui/dialogs.h"
#include "platform/sheets/sheets.h"
#include "platform/text/text.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The window's open workbook and sheet (its connection and record set): opened by
// OnSheetTreeSelChanged, kept until another workbook is imported or the window goes.
struct OpenSheet {
    std::string path;
    std::unique_ptr<sheets::WorkbookReader> book;  // null: the connection did not open
    sheets::OpenError why = sheets::OpenError::None;
    bool sheetOpen = false;  // the query found the sheet
    size_t sheetIndex = 0;
    std::shared_ptr<const sheets::SheetTable> table;
};
OpenSheet g_open;

void SetHint(const QString& text) { ExcelNamingUi()->命名状态条->SetPartText(0, text); }

// "数据正读入……" is seen while a big sheet is read, not only after it.
void ShowReadingHint() {
    SetHint(U("数据正读入……"));
    ExcelNamingUi()->命名状态条->repaint();
}

// The workbook of this path, opened once per import and kept while it is the one shown (the
// sheet list and every sheet opened come from it); null, with the reason, when it cannot be read.
sheets::WorkbookReader* OpenedWorkbook(const std::string& path, sheets::OpenError* why = nullptr) {
    if (!g_open.book || g_open.path != path) {
        g_open = OpenSheet{};
        g_open.path = path;
        g_open.book = sheets::OpenWorkbook(path, {}, &g_open.why);
    }
    if (why) *why = g_open.why;
    return g_open.book.get();
}

// What the user is told when a chosen workbook cannot be read: that it cannot, and why.
QString UnreadableWorkbookText(sheets::OpenError why) {
    const QString head = U("无法读取此EXCEL文件：");
    switch (why) {
    case sheets::OpenError::OldFormat:
        return head + U("它是Excel 5.0/95或更早版本的格式。请在EXCEL中另存为.xls（Excel 97-2003）"
                        "或.xlsx格式后再导入。");
    case sheets::OpenError::Encrypted:
        return head + U("它设有打开密码（已加密）。请在EXCEL中取消密码并保存后再导入。");
    case sheets::OpenError::TooLarge:
        return head + U("文件太大。");
    case sheets::OpenError::Unreadable:
        return head + U("文件无法打开。");
    case sheets::OpenError::NotAWorkbook:
    case sheets::OpenError::None:
        break;
    }
    return head + U("它不是EXCEL工作簿，或已损坏。");
}

// Where the import dialog starts: the user's documents folder, or the home folder when there
// is none.
QString ImportStartFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder =
        !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return folder.endsWith('/') ? folder : folder + '/';
}

// Steps 3 to 7 of a sheet's opening, for the sheet of this tree text.
void OpenSheetOfItem(const QString& itemText) {
    ExcelNaming.sheetName = itemText.toStdString() + "$";
    ExcelNaming.connectionString = "data source=" + ExcelNaming.workbookName;
    OpenedWorkbook(ExcelNaming.workbookName);
    // The query: the sheet named sheetName less its "$".
    bool found = false;
    size_t index = 0;
    if (g_open.book) {
        const auto& names = g_open.book->SheetNames();
        for (size_t i = 0; i < names.size() && !found; ++i) {
            if (names[i] + "$" == ExcelNaming.sheetName) {
                found = true;
                index = i;
            }
        }
    }
    if (!found) {
        g_open.sheetOpen = false;
        g_open.table.reset();
    } else if (!g_open.sheetOpen || g_open.sheetIndex != index || !g_open.table) {
        // A sheet read once stays read while it is the open one (the import shows it twice).
        // The sheet shown before goes first, so that two big sheets never share the memory.
        g_open.table.reset();
        ExcelNamingUi()->高级表格1->SetTable(nullptr);
        auto table = std::make_shared<sheets::SheetTable>();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        sheets::ReadSheetTable(*g_open.book, index, *table);
        QApplication::restoreOverrideCursor();
        g_open.table = std::move(table);
        g_open.sheetOpen = true;
        g_open.sheetIndex = index;
    }
    FillSheetGrid();
    SetHint(U("请点击有文字的单元格，以其文字命名将拍照的图片。"));
}

}  // namespace

void CloseOpenWorkbook() { g_open = OpenSheet{}; }

void LoadExcelSheetNames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    const sheets::WorkbookReader* book = OpenedWorkbook(path);
    if (!book) return;
    for (const std::string& name : book->SheetNames()) names.push_back(name + "$");
}

void OnImportExcelButtonClick() {
    ExcelNamingWindowUi* ui = ExcelNamingUi();
    if (!ui) return;
    gui::OpenOptions options;
    options.initialFolder = ImportStartFolder();
    options.mustExist = true;
    const std::optional<QString> chosen =
        gui::Dialogs().GetOpenFileName(QString(), U("*.xls、*.xlsx|*.xls;*.xlsx"), options);
    if (!chosen) return;

    ui->树型框1->clear();
    ui->高级表格1->ResetToDesign();
    ExcelNaming.fileImported = 1;
    CloseOpenWorkbook();
    const std::string path = chosen->toStdString();
    if (path.size() >= 5 && AsciiLower(path.substr(path.size() - 5)) == ".xlsx" &&
        ExcelNaming.excelVersion < 12) {
        gui::Dialogs().MessageBox(U("您的电脑上没有安装EXCEL2007以上版本，无法操作xlsx格式文件。"),
                                  U("提示："), gui::Buttons::Ok, gui::Icon::None);
        return;
    }
    // A workbook that cannot be read is refused the same way, with the reason.
    sheets::OpenError why = sheets::OpenError::None;
    if (!OpenedWorkbook(path, &why)) {
        gui::Dialogs().MessageBox(UnreadableWorkbookText(why), U("提示："), gui::Buttons::Ok,
                                  gui::Icon::None);
        CloseOpenWorkbook();
        return;
    }

    std::vector<std::string> names;
    LoadExcelSheetNames(path, names);

    const size_t slash = path.rfind('/');
    auto* workbook = new QTreeWidgetItem(
        ui->树型框1, QStringList(QString::fromStdString(
                         slash == std::string::npos ? path : path.substr(slash + 1))));
    workbook->setIcon(0, QIcon(QStringLiteral(":/forms/excel_tree_workbook.png")));
    for (const std::string& name : names) {
        auto* sheet = new QTreeWidgetItem(
            workbook, QStringList(QString::fromStdString(name.substr(0, name.size() - 1))));
        sheet->setIcon(0, QIcon(QStringLiteral(":/forms/excel_tree_sheet.png")));
    }
    workbook->setExpanded(true);

    ShowReadingHint();
    ExcelNaming.workbookName = path;

    // Selecting the first sheet opens it (the selection handler runs now), then it is opened
    // and shown once more.
    QTreeWidgetItem* first = workbook->childCount() > 0 ? workbook->child(0) : nullptr;
    if (first) ui->树型框1->setCurrentItem(first);
    if (!ExcelNamingUi()) return;  // the window went while the sheet was read
    OpenSheetOfItem(first ? first->text(0) : QString());
}

void OnSheetTreeSelChanged() {
    ExcelNamingWindowUi* ui = ExcelNamingUi();
    if (!ui) return;
    QTreeWidgetItem* s = ui->树型框1->currentItem();
    if (!s || !s->parent()) return;
    ShowReadingHint();
    OpenSheetOfItem(s->text(0));
}

void FillSheetGrid() {
    ExcelNamingWindowUi* ui = ExcelNamingUi();
    if (!ui) return;
    SheetGridView* grid = ui->高级表格1;
    // A sheet that did not open has no counts (-1 each): a grid without rows.
    const int records =
        g_open.sheetOpen && g_open.table ? static_cast<int>(g_open.table->Rows()) : -1;
    const int fields = g_open.sheetOpen && g_open.table
                           ? std::max(1, static_cast<int>(g_open.table->Columns()))
                           : -1;
    ExcelNaming.gridColumns = fields + 1;
    ExcelNaming.gridRows = records + 1;
    grid->ResetToDesign();
    grid->SetRows(ExcelNaming.gridRows);
    grid->SetColumns(ExcelNaming.gridColumns);
    if (ExcelNaming.windowOpen == 0) return;
    grid->SetTable(g_open.sheetOpen ? g_open.table : nullptr);
    grid->SetRowHeight(0, 20);
    grid->SetColumnWidth(0, 30);
    grid->SetFocusCell(1, 1);
}
