// The toolbar and the 关于 menu.
#pragma once

class QToolBar;

// The product's homepage: the toolbar's 主页 button opens it, the About box names it.
inline constexpr char kHomepageAddress[] = "https://pelmaro.example.org/";

// Gives each toolbar button its image, and the hot image shown while the pointer is over it.
void SetUpToolbarImages(QToolBar* toolbar);

/// Zoom by one step (1.02 in, 0.98 out) and redraw the view; a step whose zoomed picture
/// could not be held is refused. Ends a drag or stroke in progress.
void ZoomViewBy(double factor);

/// A toolbar item was clicked; item is its number on the bar, separators counted.
void OnToolbarClick(int item);
/// 帮助 → 关于: the About box.
void OnMenuAbout();
