// MainWindow's event handlers and the workspace routines they share. Mouse handlers get
// the pointer in the control's client pixels and the modifier set (1 Ctrl + 2 Shift + 4 Alt);
// a handler returning bool vetoes the default handling of its input with false.
#pragma once

#include <string>

// start-up and shut-down
void OnMainWindowCreated();
void OnMainWindowDestroy();

// layout
void OnMainWindowResized();

// picture view
void RebuildView();
void ApplyScrollPosition();
void RefreshViewPanel();
void FitZoomToView();
void OnHScrollChanged();
void OnVScrollChanged();
void OnHScrollMouseDown(int x, int y, int modifiers);
void OnVScrollMouseDown(int x, int y, int modifiers);
void OnHScrollMouseUp(int x, int y, int modifiers);
void OnVScrollMouseUp(int x, int y, int modifiers);
void OnViewPanelWheel(int notches, int modifiers);

// opening and dropping
void OpenPictureFile();
void OnMenuOpen();
// names: one full path, or several paths each followed by "\r\n"
void OnDropTargetFileDropped(const std::string& names);

// capture frame and arrow buttons
void DrawCaptureFrame();
void PlaceCapturePanel();
bool OnFrameUpButtonMouseDown(int x, int y, int modifiers);
bool OnFrameDownButtonMouseDown(int x, int y, int modifiers);
bool OnFrameLeftButtonMouseDown(int x, int y, int modifiers);
bool OnFrameRightButtonMouseDown(int x, int y, int modifiers);
void OnFrameUpButtonMouseUp(int x, int y, int modifiers);
void OnFrameDownButtonMouseUp(int x, int y, int modifiers);
void OnFrameLeftButtonMouseUp(int x, int y, int modifiers);
void OnFrameRightButtonMouseUp(int x, int y, int modifiers);
void OnFrameMoveTimerTick();

// output size, presets, colour
void OnSizePresetComboChanged();
void OnWidthBoxChanged();
void OnHeightBoxChanged();
void OnWidthBoxSpin(int step);
void OnHeightBoxSpin(int step);
void OnWidthBoxChar(int ch);
void OnHeightBoxChar(int ch);
void OnFrameColourPickerChanged();

// jpg target
void OnJpgKbBoxChanged();
void OnJpgSizeBoxSpin(int step);
void OnJpgSizeBoxFocus();
void OnLessEqualBoxFocus();

// saving
void SaveFramedRegion();
void OnSaveButtonClick();
void OnMenuSaveHeadshotAs();

// edit tools
void OnMenuEdit();
void OnMainWindowMoved();
void OnViewPanelRightDown(int x, int y, int modifiers);
void OnTextInputBoxRightDown(int x, int y, int modifiers);
void CancelAllTools();
void ReapplyToolCursor(bool includeText);

// pointer on the view
void OnViewPanelMouseMove(int x, int y, int modifiers);
void OnViewPanelMouseDown(int x, int y, int modifiers);
void OnViewPanelMouseUp(int x, int y, int modifiers);
void CommitDisplayToPicture();
void EndPenStroke();

// text tool
void CommitPendingText();
void OnTextInputBoxChanged();
void OnTextInputBoxKeyDown(int key, int modifiers);

// toolbar and menus
void OnToolbarClick(int item);
void OnMenuAbout();
void OnMenuShoot();

// keys
bool OnViewPanelKeyDown(int key, int modifiers);

// help
void OnMenuUsageHelp();

// hints
void OnMainWindowHover(int x, int y, int modifiers);
void OnMainWindowMouseUp(int x, int y, int modifiers);
void OnToolbarHover(int x, int y, int modifiers);
void OnHeadshotGroupHover(int x, int y, int modifiers);
void OnWidthLabelHover(int x, int y, int modifiers);
void OnWidthBoxHover(int x, int y, int modifiers);
void OnHeightLabelHover(int x, int y, int modifiers);
void OnHeightBoxHover(int x, int y, int modifiers);
void OnJpgSizeLabelHover(int x, int y, int modifiers);
void OnLessEqualBoxHover(int x, int y, int modifiers);
void OnJpgKbBoxHover(int x, int y, int modifiers);
void OnFrameColourLabelHover(int x, int y, int modifiers);
void OnFrameColourPickerHover(int x, int y, int modifiers);
void OnFrameUpButtonHover(int x, int y, int modifiers);
void OnFrameDownButtonHover(int x, int y, int modifiers);
void OnFrameLeftButtonHover(int x, int y, int modifiers);
void OnFrameRightButtonHover(int x, int y, int modifiers);
void OnSaveButtonHover(int x, int y, int modifiers);
void OnHScrollHover(int x, int y, int modifiers);
void OnVScrollHover(int x, int y, int modifiers);
void OnMainStatusBarHover(int x, int y, int modifiers);
