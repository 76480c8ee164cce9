// MainWindow: built from forms/MainWindow.ui, its controls reached by their layout names
// (Main().可视画板) from every handler once the window is loaded.
#pragma once

#include "platform/gui/form_window.h"
#include "platform/gui/timer.h"
#include "ui_MainWindow.h"

class MainWindow : public gui::FormWindow {
public:
    MainWindow();
};

// The window's controls, the window itself and its timer.
struct MainWindowUi : Ui_MainWindow {
    MainWindow* window = nullptr;
    gui::Timer* 截图时钟 = nullptr;  // FrameMoveTimer
};

// Valid from the start of LoadMainWindow until the window is destroyed.
MainWindowUi& Main();

// Builds MainWindow with its controls, wires every event to its handler and runs the created
// handler, then the moved and resized events; shows the window unless `show` is false.
MainWindow* LoadMainWindow(bool show = true);
