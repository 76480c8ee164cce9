// MainWindow: built from forms/MainWindow.ui, its controls reached by their layout names
// (Main().可视画板) from every handler once the window is loaded. Routine names use each
// control's English form:
//
//   工具条1 Toolbar            显图画板 DisplayPanel       可视画板 ViewPanel
//   截图画板 CapturePanel      文字输入编辑框 TextInputBox  后台画板 BackBufferPanel
//   横向滚动条 HScroll         纵向滚动条 VScroll          头像采集分组框 HeadshotGroup
//   尺寸类型标签 SizePresetLabel  尺寸组合框 SizePresetCombo  宽度标签 WidthLabel
//   像宽编辑框 WidthBox        高度标签 HeightLabel        像高编辑框 HeightBox
//   JPG体积标签 JpgSizeLabel   体积编辑框 JpgSizeBox       小于编辑框 LessEqualBox
//   数值编辑框 JpgKbBox        标签5 FrameColourLabel      采集框颜色选择器 FrameColourPicker
//   上移按钮 FrameUpButton     下移按钮 FrameDownButton    左移按钮 FrameLeftButton
//   右移按钮 FrameRightButton  输出按钮 SaveButton         状态条1 MainStatusBar
//   焦点框 FocusBox            截图时钟 FrameMoveTimer     通用对话框2 SaveDialog
#pragma once

#include "platform/gui/form_window.h"
#include "platform/gui/timer.h"
#include "ui_MainWindow.h"

class MainWindow : public gui::FormWindow {
public:
    MainWindow();
};

// The window's controls, the window itself, its timer and what its save dialog keeps.
struct MainWindowUi : Ui_MainWindow {
    MainWindow* window = nullptr;
    gui::Timer* 截图时钟 = nullptr;  // FrameMoveTimer
    QString saveDialogLastPath;      // 通用对话框2 (SaveDialog) offers the path chosen last
};

// Valid from the start of LoadMainWindow until the window is destroyed.
MainWindowUi& Main();

// Builds MainWindow with its controls, wires every event to its handler and runs the created
// handler, then the moved and resized events; shows the window unless `show` is false.
MainWindow* LoadMainWindow(bool show = true);
