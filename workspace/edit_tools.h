// EditToolWindow and the switching of its three tools (pen, text, eyedropper).
#pragma once

/// 文件 → 编辑: shows or hides EditToolWindow beside MainWindow (a message without a picture);
/// hiding switches every tool off.
void OnMenuEdit();
/// Moved handler of MainWindow: EditToolWindow follows it, shown or hidden.
void OnMainWindowMoved();
/// Created handler of EditToolWindow: hidden and placed beside MainWindow.
void OnEditToolWindowCreated();
/// The three check boxes: ticking one switches its tool on and the other two off.
void OnPenCheckToggled();
void OnTextCheckToggled();
void OnEyedropperCheckToggled();
/// A right press on the view or on the text box switches every tool off.
void OnViewPanelRightDown(int x, int y, int modifiers);
void OnTextInputBoxRightDown(int x, int y, int modifiers);
/// Switches pen, text and eyedropper off (pending text committed first).
void CancelAllTools();
/// With EditToolWindow shown, arms the ticked tool again and gives ViewPanel its pointer; the
/// text tool only when includeText is true.
void ReapplyToolCursor(bool includeText);
