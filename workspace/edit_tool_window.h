// EditToolWindow: the caption-less tool window beside MainWindow, built from
// forms/EditToolWindow.ui, its controls reached by their layout names (Tools().画笔选择框).
// Routine names use each control's English form:
//
//   分组框1 ToolsGroup          画笔选择框 PenCheck         文字选择框 TextCheck
//   吸管选择框 EyedropperCheck   分组框2 LineWidthGroup      画笔粗细外形框 LineWidthSample
//   线宽编辑框 LineWidthBox      分组框3 ColourGroup         颜色选择器1 PenColourPicker
//   图片框1 PalettePicture
#pragma once

#include "platform/gui/form_window.h"
#include "ui_EditToolWindow.h"

class EditToolWindow : public gui::FormWindow {
public:
    explicit EditToolWindow(QWidget* owner);

protected:
    // The fixed tool-window border around the client area.
    void paintEvent(QPaintEvent* event) override;
};

struct EditToolWindowUi : Ui_EditToolWindow {
    EditToolWindow* window = nullptr;
};

// Valid from the start of LoadEditToolWindow on.
EditToolWindowUi& Tools();

// Builds EditToolWindow, owned by MainWindow (a tool window of a fixed 75 x 318 pixels with a
// 3-pixel fixed border and no caption, so its client area is 69 x 312), wires its events to
// their handlers and runs its created handler; it stays hidden.
EditToolWindow* LoadEditToolWindow();
