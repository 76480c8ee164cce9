// The toolbar and the 关于 menu.
#pragma once

/// A toolbar item was clicked; item is its number on the bar, separators counted.
void OnToolbarClick(int item);
/// 帮助 → 关于: the About box.
void OnMenuAbout();
