// Importing a workbook into ExcelNamingWindow: its sheets in the tree, a sheet in the grid.
#pragma once

#include <string>
#include <vector>

/// 导入EXCEL按钮 clicked: the open dialog, then the workbook's sheets in the tree and the first
/// sheet in the grid.
void OnImportExcelButtonClick();
/// The workbook's worksheet table names (each sheet's name + "$"), in workbook order; none
/// when the file is no workbook.
void LoadExcelSheetNames(const std::string& path, std::vector<std::string>& names);
/// 树型框1's selection changed (by key, mouse or code): opens the selected sheet into the grid.
void OnSheetTreeSelChanged();
/// Copies the open sheet into 高级表格1: one row per record under the empty header row.
void FillSheetGrid();
/// Closes the workbook the window has open (the window is going).
void CloseOpenWorkbook();
