// 高级表格1's control: a cell grid on Qt's model/view table, so that a sheet of 100,000 rows
// costs one compact table and no widget item per cell.
//
// Rows and columns count from 0; row 0 and column 0 are the fixed header cells (grey, never
// current). New rows are 24 and new columns 60 pixels. The user sizes a column by dragging its
// right border inside the fixed row, and a row by dragging its lower border inside the fixed
// column; the pointer shows a splitter over such a border. Cell texts come from a sheet table
// shown from cell (1, 1) on, and from single writes, which win over the table.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QTableView>
#include <memory>

#include "platform/sheets/sheets.h"

class SheetGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetSize(int rows, int columns);
    // Empties every text.
    void ClearTexts();
    void SetTable(std::shared_ptr<const sheets::SheetTable> table);
    bool SetText(int row, int column, const QString& text);
    QString Text(int row, int column) const;

private:
    int rows_ = 0, columns_ = 0;
    std::shared_ptr<const sheets::SheetTable> table_;
    QHash<quint64, QString> written_;
};

class SheetGridView : public QTableView {
public:
    explicit SheetGridView(QWidget* parent = nullptr);

    int Rows() const { return model_->rowCount(); }
    int Columns() const { return model_->columnCount(); }
    // Cells added are empty, 24 by 60 pixels; those that stay keep their texts and sizes.
    void SetRows(int rows);
    void SetColumns(int columns);
    // Texts emptied, counts kept, every row 24 and every column 60 pixels, focus on (1, 1).
    void ResetToDesign();
    // The table's cell (r, c) becomes grid cell (r + 1, c + 1).
    void SetTable(std::shared_ptr<const sheets::SheetTable> table) {
        model_->SetTable(std::move(table));
    }
    // False (nothing changes) for a cell outside the grid.
    bool SetText(int row, int column, const QString& text) {
        return model_->SetText(row, column, text);
    }
    QString Text(int row, int column) const { return model_->Text(row, column); }

    void SetRowHeight(int row, int height);
    void SetColumnWidth(int column, int width);
    int RowHeight(int row) const;  // -1 outside the grid
    int ColumnWidth(int column) const;
    // Sums over every row and every column, scrolled into view or not; kept by the headers, so
    // asking costs nothing however many rows there are.
    int TotalHeight() const;
    int TotalWidth() const;

    // The current cell: set by a left-button press on a data cell, by the arrow keys and by code.
    int FocusRow() const;
    int FocusColumn() const;
    void SetFocusCell(int row, int column);

    // True from the press on a row or column border until the release that ends the drag has
    // been handled (that release is no click on a cell).
    bool DraggingBorder() const { return drag_.section >= 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A border that a drag sizes: the column (horizontal) or row (vertical) it ends.
    struct Border {
        Qt::Orientation orientation = Qt::Horizontal;
        int section = -1;
    };
    Border BorderAt(QPoint at) const;
    void ShowBorderPointer(const Border& border);

    SheetGridModel* model_;
    int focusRow_ = 1, focusColumn_ = 1;
    Border drag_;
    int dragFrom_ = 0, sizeFrom_ = 0;  // the press's coordinate and the section's size then
};
