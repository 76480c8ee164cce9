// What batch shooting and the other camera windows ask of ExcelNamingWindow.
#pragma once

/// Naming mode 4 before a shot: the three checks (window open, workbook imported, a cell with
/// text selected), each with its message and follow-up; true when the shot may go on and
/// ExcelNaming.cellText names it.
bool ExcelNamingReadyForShot();
/// Naming mode 4 after a written photo: steps to the next row when the window is open, a
/// workbook is imported, the cell text is not empty and 下跳选择框 is ticked.
void StepToNextSheetRowAfterShot();
/// Opens ExcelNamingWindow (modeless, no owner), or activates it when it is open.
void LoadExcelNamingWindow();
/// Destroys ExcelNamingWindow when it is open and clears the naming state (window open,
/// imported, cell text).
void CloseExcelNamingWindow();
