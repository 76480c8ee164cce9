// The toolbar and the 关于 menu.
#pragma once

namespace gui {
class ToolBar;
}

// The product's homepage: the toolbar's 主页 button opens it, the About box names it.
inline constexpr char kHomepageAddress[] = "https://pelmaro.example.org/";

// Gives each toolbar button its image, and the hot image shown while the pointer is over it.
void SetUpToolbarImages(gui::ToolBar* toolbar);

/// A toolbar item was clicked; item is its number on the bar, separators counted.
void OnToolbarClick(int item);
/// 帮助 → 关于: the About box.
void OnMenuAbout();
