// The frame's arrow buttons beyond their press and release handlers.
#pragma once

// Watches the four arrow buttons of MainWindow for what ends a hold without a release (the
// window deactivated, the mouse grab lost, the button hidden or disabled) and for the second
// click of a double click, which is no press. Called once when the buttons are wired, after
// their press and release hooks.
void WatchFrameArrowButtons();
