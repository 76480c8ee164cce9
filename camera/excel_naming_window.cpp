// ExcelNamingWindow: building it, the one table that binds its events, its window handlers and
// the click on the grid; and what batch shooting asks of it (camera/excel_calls.h).
#include "camera/excel_naming_window.h"

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>

#include "camera/batch_calls.h"
#include "camera/excel_calls.h"
#include "camera/excel_workbook_import.h"
#include "camera/records.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/events.h"
#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"
#include "workspace/records.h"

namespace {

// Runs the window in which the user picks a spreadsheet cell whose text names the next photo.
// LoadExcelNamingWindow creates the window and Build allocates g_ui, which stays set until
// OnExcelNamingWindowDestroy frees it; a non-null g_ui is how the code knows that a window is
// loaded. A click on the grid or a step after a shot copies the focus cell's text into
// ExcelNaming.cellText. Batch shooting calls ExcelNamingReadyForShot before a shot, which reads
// that text, and StepToNextSheetRowAfterShot after it, which moves the text on by one row.
ExcelNamingWindowUi* g_ui = nullptr;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Needs a loaded window: g_ui is used without a test, so callers reachable without a window must
// check it first.
void SetHint(const QString& text) { g_ui->命名状态条->SetPartText(0, text); }

// The status bar spans the client area's bottom edge by itself.
void AlignStatusBar() {
    const QSize client = g_ui->window->ClientSize();
    const int h = gui::Height(g_ui->命名状态条);
    gui::Place(g_ui->命名状态条, 0, client.height() - h, client.width(), h);
}

// The handlers capture the grid pointer by value and not ui, because ui refers to *g_ui, which is
// deleted when the window is destroyed.
void WireEvents(ExcelNamingWindow* w) {
    ExcelNamingWindowUi& ui = *g_ui;
    w->SetCreatedHandler(OnExcelNamingWindowCreated);
    w->SetResizedHandler([] {
        AlignStatusBar();
        OnExcelNamingWindowResized();
    });
    w->SetCloseQueryHandler(OnExcelNamingWindowQueryClose);
    w->SetDestroyedHandler(OnExcelNamingWindowDestroy);

    gui::OnClicked(ui.导入EXCEL按钮, OnImportExcelButtonClick);
    QObject::connect(ui.树型框1, &QTreeWidget::currentItemChanged, ui.树型框1,
                     [](QTreeWidgetItem*, QTreeWidgetItem*) { OnSheetTreeSelChanged(); });

    // The grid raises no release for the one that ends a double click or a drag of a row or
    // column border.
    SheetGridView* grid = ui.高级表格1;
    QWidget* cells = grid->viewport();
    // Shared by the two handlers below, so it lives as long as either of them. A double click
    // arrives as press, release, double click, release: the first release picks the cell, the
    // double click sets the flag, and the second release only clears it.
    auto skipRelease = std::make_shared<bool>(false);
    gui::OnDoubleClick(cells, [skipRelease](int button, int, int, int) {
        if (button == gui::kLeftButton) *skipRelease = true;
        return true;
    });
    gui::OnMouseUp(cells, [skipRelease, grid](int button, int, int x, int y) {
        // Relies on running before the grid's own release handling, which ends the drag and makes
        // DraggingBorder false.
        if (button != gui::kLeftButton || grid->DraggingBorder()) return true;
        if (*skipRelease) {
            *skipRelease = false;
            return true;
        }
        OnSheetGridClick(x, y);
        return true;
    });
}

void Build(ExcelNamingWindow* w) {
    // Set before WireEvents, since the handlers bound there reach the controls through g_ui.
    g_ui = new ExcelNamingWindowUi;
    g_ui->setupUi(w);
    g_ui->window = w;
    g_ui->导入EXCEL按钮->setFont(gui::LayoutFont(U("宋体"), 12));
    g_ui->高级表格1->SetRows(4);
    g_ui->高级表格1->SetColumns(4);
    // Comes after the counts are set: cell (1, 1) can only be selected once it exists. The 4 by 4
    // grid includes the header row and column, leaving 3 by 3 data cells.
    g_ui->高级表格1->SetFocusCell(1, 1);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->CentreOnScreen();
    WireEvents(w);
}

}  // namespace

ExcelNamingWindowUi* ExcelNamingUi() { return g_ui; }

void OnExcelNamingWindowCreated() {
    ExcelNamingWindow* w = g_ui->window;
    w->SetOuterSize(w->OuterWidth(), w->OuterHeight() + AppState.frameExtraHeight);
    // Reads the outer height again, so the height added just above is kept while the width grows.
    w->SetOuterSize(w->OuterWidth() + AppState.frameExtraWidth, w->OuterHeight());
    ExcelNaming.windowOpen = 1;
    ExcelNaming.fileImported = 0;
    ExcelNaming.cellText.clear();
    w->SetPosition(0, w->Position().y());
    g_ui->高级表格1->SetRowHeight(0, 20);
    g_ui->高级表格1->SetColumnWidth(0, 30);
    SetHint(U("请先导入EXCEL文件，再点击有文字的单元格。"));
    // No registry to ask: the reader of this program stands for the installed Excel.
    ExcelNaming.excelVersion = kWorkbookReaderVersion;
}

void OnExcelNamingWindowResized() {
    const int W = g_ui->window->OuterWidth();
    const int H = g_ui->window->OuterHeight();
    const int fw = AppState.frameExtraWidth, fh = AppState.frameExtraHeight;
    // Tree and grid share one height. With an outer size of 800 by 600 and frame extras of 16 and
    // 10, both become 485 + 10 = 495 high, the grid 624 wide, and the check box starts at 628.
    gui::SetHeight(g_ui->树型框1, H - fh - 95);
    gui::SetHeight(g_ui->高级表格1, H - fh - 95);
    gui::SetWidth(g_ui->高级表格1, W - fw - 160);
    gui::SetLeft(g_ui->下跳选择框, W - fw - 156);
}

bool OnExcelNamingWindowQueryClose() {
    // Without a chosen name nothing is lost, so the window closes without a question.
    if (ExcelNaming.cellText.empty()) return true;
    const gui::Reply reply =
        gui::Dialogs().MessageBox(U("关闭后将无法以单元格中的文字命名照片，是否继续关闭？"),
                                  U("询问："), gui::Buttons::YesNo, gui::Icon::Question);
    if (reply != gui::Reply::Yes) return false;
    ExcelNaming.cellText.clear();
    return true;
}

void OnExcelNamingWindowDestroy() {
    ExcelNaming.windowOpen = 0;
    ExcelNaming.fileImported = 0;
    ExcelNaming.cellText.clear();
    CloseOpenWorkbook();
    // Frees only the struct of control pointers. Setting g_ui to null afterwards lets
    // LoadExcelNamingWindow build a new window and makes StepToNextSheetRowAfterShot return early.
    delete g_ui;
    g_ui = nullptr;
}

// A chosen text goes first; only when it is empty does fileImported decide between "this cell is
// empty" and "import a file first".
void ShowCellTextHint() {
    if (!ExcelNaming.cellText.empty()) {
        SetHint(U("以“") + QString::fromStdString(ExcelNaming.cellText) +
                U("”命名即将拍照的图片，如拍多幅加序号区分。"));
    } else if (ExcelNaming.fileImported == 1) {
        SetHint(U("选中单元格内容为空，请点击有文字的单元格。"));
    } else {
        SetHint(U("请先导入EXCEL文件，再点击有文字的单元格。"));
    }
}

void OnSheetGridClick(int x, int y) {
    SheetGridView* grid = g_ui->高级表格1;
    const int w0 = grid->ColumnWidth(0), W = grid->TotalWidth();
    const int h0 = grid->RowHeight(0), H = grid->TotalHeight();
    // Both ends are excluded, so header cells and the space past the last cell are ignored. With a
    // 30-pixel header column, a 20-pixel header row and three data cells each way of 60 by 24, x
    // must lie in 31 to 209 and y in 21 to 91.
    if (!(w0 < x && x < W && h0 < y && y < H)) return;
    // The text comes from the focus cell, not from x and y: the press has already moved the focus.
    // An empty cell clears the earlier name.
    ExcelNaming.cellText = grid->Text(grid->FocusRow(), grid->FocusColumn()).toStdString();
    ShowCellTextHint();
}

void StepToNextSheetRow() {
    SheetGridView* grid = g_ui->高级表格1;
    const int r = grid->FocusRow(), n = grid->Rows();
    // Rows count from 0 with the header included: of 4 rows, focus row 2 steps to 3, while at row
    // 3 only the message appears and the name stays as it was.
    if (r < n - 1) {
        grid->SetFocusCell(r + 1, grid->FocusColumn());
        ExcelNaming.cellText = grid->Text(grid->FocusRow(), grid->FocusColumn()).toStdString();
        // An empty next row leaves cellText empty, so ExcelNamingReadyForShot refuses the next
        // shot until a cell with text is chosen.
        if (ExcelNaming.cellText.empty()) {
            SetHint(U("选中单元格内容为空，请点击有文字的单元格。"));
        } else {
            ShowCellTextHint();
        }
        return;
    }
    gui::Dialogs().MessageBox(U("EXCEL光标已处于最后一行"), U("提示："), gui::Buttons::Ok,
                              gui::Icon::None);
}

// What batch shooting asks of the window.

bool ExcelNamingReadyForShot() {
    if (ExcelNaming.windowOpen == 0) {
        const gui::Reply reply =
            gui::Dialogs().MessageBox(U("当前批量命名方式需导入EXCEL文件，是否沿用此命名方式？"),
                                      U("询问"), gui::Buttons::YesNo, gui::Icon::None);
        if (reply == gui::Reply::Yes) {
            LoadExcelNamingWindow();
        } else {
            OnBatchSettingsButtonClick();
        }
        // Either answer ends this attempt: opening a window does not yet give a name, so the shot
        // has to be started again.
        return false;
    }
    if (ExcelNaming.fileImported == 0) {
        gui::Dialogs().MessageBox(U("请先导入EXCEL文件。"), U("提示"), gui::Buttons::Ok,
                                  gui::Icon::None);
        if (g_ui) gui::Focus(g_ui->window);
        return false;
    }
    if (ExcelNaming.cellText.empty()) {
        gui::Dialogs().MessageBox(U("请点击有文字的单元格以其文字命名即将拍照的图片。"), U("提示"),
                                  gui::Buttons::Ok, gui::Icon::None);
        return false;
    }
    return true;
}

void StepToNextSheetRowAfterShot() {
    // The g_ui test must stay first, because the last condition reads the check box through it.
    if (!g_ui || ExcelNaming.windowOpen == 0 || ExcelNaming.fileImported == 0 ||
        ExcelNaming.cellText.empty() || !g_ui->下跳选择框->isChecked()) {
        return;
    }
    StepToNextSheetRow();
}

void LoadExcelNamingWindow() {
    Q_INIT_RESOURCE(excel_naming_window);
    if (g_ui) {
        g_ui->window->Load([](gui::FormWindow*) {});  // shows and activates the open one
        return;
    }
    auto* w = new ExcelNamingWindow;
    // Build runs as the callback of Load and sets g_ui, which later calls test to find the open
    // window.
    w->Load([w](gui::FormWindow*) { Build(w); });
}

void CloseExcelNamingWindow() {
    if (g_ui) g_ui->window->CloseFromCode();
    // Cleared here too, so the state is empty even when no window was loaded. g_ui may be null by
    // now and must not be used after the close.
    ExcelNaming.windowOpen = 0;
    ExcelNaming.fileImported = 0;
    ExcelNaming.cellText.clear();
}
