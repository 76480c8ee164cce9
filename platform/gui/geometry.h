// Placing controls in their parent's client pixels, one coordinate at a time.
//
// A control's left and top are in the client pixels of its parent (a drawing panel with an
// edge has its client area 1 pixel inside). Left and top are clamped to -32627..32627, width
// and height to 0..32627. Moving or sizing a control raises none of its hooks.
#pragma once

class QWidget;

namespace gui {

constexpr int kMaxCoordinate = 32627;
constexpr int kMinCoordinate = -kMaxCoordinate;

int Left(const QWidget* w);
int Top(const QWidget* w);
int Width(const QWidget* w);   // outer width, border included
int Height(const QWidget* w);  // outer height, border included
void SetLeft(QWidget* w, int left);
void SetTop(QWidget* w, int top);
void SetWidth(QWidget* w, int width);
void SetHeight(QWidget* w, int height);
void Move(QWidget* w, int left, int top);
void Place(QWidget* w, int left, int top, int width, int height);

// Gives the widget the keyboard focus (its window is activated when it is not active).
void Focus(QWidget* w);

}  // namespace gui
