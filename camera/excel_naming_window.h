// ExcelNamingWindow: built from forms/ExcelNamingWindow.ui, modeless and without an owner, at
// most one. Its controls are reached by their layout names (ExcelNamingUi()->高级表格1) while it
// is loaded. English forms:
//
//   导入EXCEL按钮 ImportExcelButton   下跳选择框 NextRowCheck   树型框1 SheetTree
//   高级表格1 SheetGrid               命名状态条 NamingStatusBar
#pragma once

#include "platform/gui/form_window.h"
#include "ui_ExcelNamingWindow.h"

class ExcelNamingWindow : public gui::FormWindow {
public:
    ExcelNamingWindow() = default;
};

struct ExcelNamingWindowUi : Ui_ExcelNamingWindow {
    ExcelNamingWindow* window = nullptr;
};

// The loaded window's controls; nullptr while the window is not loaded.
ExcelNamingWindowUi* ExcelNamingUi();

// The version that ExcelNaming.excelVersion reports: this program reads .xls and .xlsx itself,
// so it stands where an installed Excel 2016 would.
constexpr int kWorkbookReaderVersion = 16;

/// Window created: corrects the size for the frame, clears the naming state, moves the window
/// to the screen's left edge, sizes the grid's header row and column, writes the first hint.
void OnExcelNamingWindowCreated();
/// Window resized: the tree's and grid's heights, the grid's width, the check box's left.
void OnExcelNamingWindowResized();
/// The user closes the window: asks before a chosen cell name is given up; false keeps it open.
bool OnExcelNamingWindowQueryClose();
/// Window destroyed: clears window open, imported and the cell text.
void OnExcelNamingWindowDestroy();
/// Left button released on the grid at (x, y): a click inside the data area takes the focus
/// cell's text as the next photo's name.
void OnSheetGridClick(int x, int y);
/// After a mode-4 shot: the focus moves one row down and its text becomes the name, or the
/// last-row message.
void StepToNextSheetRow();
/// The status bar's hint for the cell text just chosen.
void ShowCellTextHint();
