// A toolbar whose items wrap onto further rows when the bar is too narrow for one row, so
// that every item stays visible (a Qt toolbar hides what does not fit behind a "»" button).
//
// Items are the widget's actions, in order: a separator action shows as a divider line, any
// other action as a flat tool button for it (its text, icon with the hot image under the
// pointer, tooltip). The bar lays its items out from the left, row below row, whenever its
// width changes; RowsHeight(width) tells the height the rows take at a width, so that the
// window can give the bar that height and move what lies below it.
//
// In a .ui file: <widget class="gui::ToolBar"> with <addaction name="..."/> items (and
// <addaction name="separator"/>), properties toolButtonStyle and iconSize as for QToolBar, and
// oneRowHeight.
#pragma once

#include <QSize>
#include <QWidget>
#include <vector>

class QAction;

namespace gui {

class ToolBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::ToolButtonStyle toolButtonStyle READ toolButtonStyle WRITE setToolButtonStyle)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(int oneRowHeight READ oneRowHeight WRITE setOneRowHeight)

public:
    explicit ToolBar(QWidget* parent = nullptr);

    Qt::ToolButtonStyle toolButtonStyle() const { return style_; }
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    QSize iconSize() const { return iconSize_; }
    void setIconSize(const QSize& size);

    // The bar's height with one row of items (0: as high as the tallest button asks); the
    // buttons of every row are that high less the bar's margins.
    int oneRowHeight() const { return oneRow_; }
    void setOneRowHeight(int height);

    // Adds a separator action (what uic writes for <addaction name="separator"/>).
    QAction* addSeparator();
    // The button or divider that shows this action; nullptr for an action not on the bar.
    QWidget* widgetForAction(QAction* action) const;

    // The height the bar needs at `width` pixels wide: one row's height, and a row's height
    // more for each further row the items wrap onto.
    int RowsHeight(int width) const;
    // How many rows the items take at that width.
    int RowCount(int width) const;

protected:
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        QAction* action;
        QWidget* widget;
    };
    // Places the items for `width` (when `place`) and gives the number of rows.
    int LayOut(int width, bool place) const;
    int RowHeight() const;
    int Margin() const;
    int Spacing() const;

    std::vector<Item> items_;
    Qt::ToolButtonStyle style_ = Qt::ToolButtonIconOnly;
    QSize iconSize_{24, 24};
    int oneRow_ = 0;
};

}  // namespace gui
