// Keys on the view: paste, copy, arrows, zoom.
#pragma once

/// Key handler of ViewPanel (Windows virtual-key codes, modifiers 1 Ctrl + 2 Shift + 4 Alt);
/// false swallows the key.
bool OnViewPanelKeyDown(int key, int modifiers);
