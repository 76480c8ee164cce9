// MainWindow's layout: where the view, the scroll bars and the headshot group sit.
#pragma once

/// Resized handler of MainWindow: lays out the panels for the new client size and centres the
/// capture frame in the view.
void OnMainWindowResized();
