#include "workspace/edit_tools.h"

void OnMenuEdit() {}
void OnMainWindowMoved() {}
void OnViewPanelRightDown(int, int, int) {}
void OnTextInputBoxRightDown(int, int, int) {}
void CancelAllTools() {}
void ReapplyToolCursor(bool) {}
