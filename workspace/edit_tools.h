// EditToolWindow and the switching of its three tools (pen, text, eyedropper).
#pragma once

/// 文件 → 编辑: shows EditToolWindow beside MainWindow (a message without a picture).
void OnMenuEdit();
/// Moved handler of MainWindow: EditToolWindow follows it, shown or hidden.
void OnMainWindowMoved();
/// A right press on the view or on the text box switches every tool off.
void OnViewPanelRightDown(int x, int y, int modifiers);
void OnTextInputBoxRightDown(int x, int y, int modifiers);
/// Switches pen, text and eyedropper off (pending text committed first).
void CancelAllTools();
/// With EditToolWindow shown, arms the ticked tool again and gives ViewPanel its pointer; the
/// text tool only when includeText is true.
void ReapplyToolCursor(bool includeText);
