// Handlers whose behaviour is still to come. Each section moves out into its own file when
// its capability is built.
#include "platform/gui/geometry.h"
#include "workspace/handlers.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

// edit tools
void OnMenuEdit() {}
void OnMainWindowMoved() {}
void OnViewPanelRightDown(int, int, int) {}
void OnTextInputBoxRightDown(int, int, int) {}
void CancelAllTools() {}
void ReapplyToolCursor(bool) {}

// pointer on the view
void OnViewPanelMouseMove(int, int, int) {}
void OnViewPanelMouseDown(int, int, int) {}
void OnViewPanelMouseUp(int, int, int) {}
void CommitDisplayToPicture() {}
void EndPenStroke() {}

// text tool
void CommitPendingText() {}
void OnTextInputBoxChanged() {}
void OnTextInputBoxKeyDown(int, int) {}

// toolbar and menus
void OnToolbarClick(int) {}
void OnMenuAbout() {}
void OnMenuShoot() {}

// keys
bool OnViewPanelKeyDown(int, int) { return true; }

// help
void OnMenuUsageHelp() {}

// hints
void OnMainWindowHover(int, int, int) {}
void OnMainWindowMouseUp(int, int, int) {}
void OnToolbarHover(int, int, int) {}
void OnHeadshotGroupHover(int, int, int) {}
void OnWidthLabelHover(int, int, int) {}
void OnWidthBoxHover(int, int, int) {}
void OnHeightLabelHover(int, int, int) {}
void OnHeightBoxHover(int, int, int) {}
void OnJpgSizeLabelHover(int, int, int) {}
void OnLessEqualBoxHover(int, int, int) {}
void OnJpgKbBoxHover(int, int, int) {}
void OnFrameColourLabelHover(int, int, int) {}
void OnFrameColourPickerHover(int, int, int) {}
void OnFrameUpButtonHover(int, int, int) {}
void OnFrameDownButtonHover(int, int, int) {}
void OnFrameLeftButtonHover(int, int, int) {}
void OnFrameRightButtonHover(int, int, int) {}
void OnSaveButtonHover(int, int, int) {}
void OnHScrollHover(int, int, int) {}
void OnVScrollHover(int, int, int) {}
void OnMainStatusBarHover(int, int, int) {}
