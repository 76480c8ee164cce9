#include "camera/excel_calls.h"

bool ExcelNamingReadyForShot() { return false; }
void StepToNextSheetRowAfterShot() {}
void LoadExcelNamingWindow() {}
void CloseExcelNamingWindow() {}
