// MainWindow's layout: where the view, the scroll bars and the headshot group sit.
#pragma once

/// Resized handler of MainWindow: lays out the panels for the new client size and centres the
/// capture frame in the view.
void OnMainWindowResized();

/// Resizes MainWindow's client area for the size boxes: the layout follows as on any resize,
/// but the focus stays in the box being typed in (every other resize gives the view the focus).
void ResizeClientAreaKeepingFocus(int width, int height);

/// The toolbar's height at that client width: the layout's 49 pixels while its items fit on one
/// row, more when they wrap onto further rows.
int ToolbarHeightFor(int clientWidth);
