// The naming window's cell grid.
#include "camera/excel_sheet_grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPalette>

namespace {

// Shows a sheet table as a grid with a fixed header row and column and lets the user drag cell
// borders. SheetGridModel answers Qt's requests for a cell from two sources, single written texts
// first and then the shared table, which it reads on demand instead of copying. SheetGridView
// passes size and text changes to the model, leaves row heights and column widths to the hidden
// headers, and keeps the focus cell in its own two fields, updated by code and by the selection
// model. Mouse events go to QTableView unless a press takes hold of a border; from then until the
// left release they resize that section.
constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 60;
constexpr int kBorderGrip = 3;  // pixels either side of a border that take hold of it

// Packs a cell into one hash key, the row in the upper 32 bits: (2, 3) becomes 0x0000000200000003.
// SetSize takes the key apart the same way, so both must change together.
quint64 Key(int row, int column) {
    return static_cast<quint64>(static_cast<quint32>(row)) << 32 | static_cast<quint32>(column);
}

}  // namespace

QVariant SheetGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool fixed = index.row() == 0 || index.column() == 0;
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    if (role == Qt::BackgroundRole && fixed) return QColor(0xD4, 0xD0, 0xC8);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// Without flags the header cells can be neither selected nor made current; SetFocusCell tests the
// selectable flag for the same reason.
Qt::ItemFlags SheetGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() == 0 || index.column() == 0) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Negative counts become 0. Each change is announced between a begin and an end call with an
// inclusive range, so growing from 4 to 6 rows announces 4 to 5; the headers add or drop their
// sections from this. The table is left alone: after shrinking and growing again its texts
// reappear, while written ones are gone.
void SheetGridModel::SetSize(int rows, int columns) {
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    } else if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    if (columns < columns_) {
        beginRemoveColumns({}, columns, columns_ - 1);
        columns_ = columns;
        endRemoveColumns();
    } else if (columns > columns_) {
        beginInsertColumns({}, columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    }
    // Texts of cells that went are gone.
    for (auto it = written_.begin(); it != written_.end();) {
        const int r = static_cast<int>(it.key() >> 32),
                  c = static_cast<int>(it.key() & 0xFFFFFFFFu);
        // erase returns the next entry, so the iterator is not advanced a second time.
        it = r >= rows_ || c >= columns_ ? written_.erase(it) : std::next(it);
    }
}

void SheetGridModel::ClearTexts() {
    beginResetModel();
    table_.reset();
    written_.clear();
    endResetModel();
}

// Leaves the grid's size and the written texts as they are. The table may be null, which leaves
// only written texts. With no rows or columns there is no range to announce.
void SheetGridModel::SetTable(std::shared_ptr<const sheets::SheetTable> table) {
    table_ = std::move(table);
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

bool SheetGridModel::SetText(int row, int column, const QString& text) {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return false;
    // Header cells can be written as well. An empty text is stored too, and hides the table's text
    // for that cell.
    written_.insert(Key(row, column), text);
    emit dataChanged(index(row, column), index(row, column));
    return true;
}

QString SheetGridModel::Text(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return {};
    const auto it = written_.constFind(Key(row, column));
    if (it != written_.constEnd()) return *it;
    // The table has no part in the header cells; for the others its indices are one lower, so grid
    // cell (1, 1) reads table cell (0, 0). The test for 0 also keeps the subtraction from going
    // below zero before the unsigned cast.
    if (!table_ || row == 0 || column == 0) return {};
    const std::string_view t =
        table_->Text(static_cast<uint32_t>(row - 1), static_cast<uint32_t>(column - 1));
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

SheetGridView::SheetGridView(QWidget* parent)
    : QTableView(parent), model_(new SheetGridModel(this)) {
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        // Lets a section shrink to 0 pixels, as SetRowHeight and SetColumnWidth allow; otherwise
        // the header's own minimum would apply.
        h->setMinimumSectionSize(0);
        h->setSectionResizeMode(QHeaderView::Interactive);
    }
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setMouseTracking(true);  // the splitter pointer over a border
    // Must follow setModel, which installs the selection model connected here. An invalid current
    // index, as when all rows go, leaves the last focus cell in place.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!current.isValid()) return;
                focusRow_ = current.row();
                focusColumn_ = current.column();
            });
}

void SheetGridView::SetRows(int rows) { model_->SetSize(rows, model_->columnCount()); }
void SheetGridView::SetColumns(int columns) { model_->SetSize(model_->rowCount(), columns); }

void SheetGridView::ResetToDesign() {
    // The rows and columns go and come back: the sections return at their default sizes, even
    // those the user dragged (a model reset keeps the headers' sizes).
    const int rows = Rows(), columns = Columns();
    // Dropping every cell also erases the written texts; ClearTexts is still needed to let go of
    // the table. The counts have to be read before this call.
    model_->SetSize(0, 0);
    model_->ClearTexts();
    model_->SetSize(rows, columns);
    SetFocusCell(1, 1);
}

void SheetGridView::SetRowHeight(int row, int height) {
    if (row < 0 || row >= Rows()) return;
    // A drag can ask for a negative size, which ends at 0.
    verticalHeader()->resizeSection(row, std::max(height, 0));
}

void SheetGridView::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= Columns()) return;
    horizontalHeader()->resizeSection(column, std::max(width, 0));
}

int SheetGridView::RowHeight(int row) const {
    return row < 0 || row >= Rows() ? -1 : verticalHeader()->sectionSize(row);
}

int SheetGridView::ColumnWidth(int column) const {
    // The -1 also makes OnSheetGridClick reject clicks on a grid without columns: no whole number
    // lies between -1 and a total width of 0.
    return column < 0 || column >= Columns() ? -1 : horizontalHeader()->sectionSize(column);
}

int SheetGridView::TotalHeight() const { return verticalHeader()->length(); }
int SheetGridView::TotalWidth() const { return horizontalHeader()->length(); }

int SheetGridView::FocusRow() const { return focusRow_; }
int SheetGridView::FocusColumn() const { return focusColumn_; }

void SheetGridView::SetFocusCell(int row, int column) {
    // Stored directly, because currentChanged is not raised when the index is already current. A
    // cell that is outside the grid or in the header is stored as well, but then the selection is
    // only cleared.
    focusRow_ = row;
    focusColumn_ = column;
    const QModelIndex i = model_->index(row, column);
    if (i.isValid() && (model_->flags(i) & Qt::ItemIsSelectable)) {
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        scrollTo(i);
    } else {
        selectionModel()->clearSelection();
    }
}

// The border under the pointer: a column's right border inside the fixed row, a row's lower
// border inside the fixed column (the column border first in the corner cell). Of a border
// between two cells the one before it is sized.
SheetGridView::Border SheetGridView::BorderAt(QPoint at) const {
    // Returns the section whose end lies within 3 pixels of pos, or -1. With columns of 30, 60, 60
    // and 60 pixels, borders lie at 30, 90, 150 and 210. At 88 column 1 ends 2 pixels on, giving
    // 1; at 92 the pointer is in column 2, but 2 pixels past its start, again giving 1; at 212 no
    // column is hit, and the last one, 3, is taken.
    auto near = [](int pos, int count, auto start, auto size, auto sectionAt) {
        if (count <= 0) return -1;
        int s = sectionAt(pos);
        if (s < 0) s = pos > 0 ? count - 1 : 0;  // past the last section: its end may be near
        if (std::abs(pos - (start(s) + size(s))) <= kBorderGrip) return s;
        // Also lets a section dragged to 0 pixels be found again: just past it the pointer is in
        // the next section, and the one before that is the empty one.
        if (s > 0 && pos - start(s) <= kBorderGrip) return s - 1;
        return -1;
    };
    Border border;
    if (Rows() > 0 && rowAt(at.y()) == 0) {
        border.orientation = Qt::Horizontal;
        border.section = near(
            at.x(), Columns(), [this](int c) { return columnViewportPosition(c); },
            [this](int c) { return columnWidth(c); }, [this](int x) { return columnAt(x); });
        if (border.section >= 0) return border;
    }
    if (Columns() > 0 && columnAt(at.x()) == 0) {
        border.orientation = Qt::Vertical;
        border.section = near(
            at.y(), Rows(), [this](int r) { return rowViewportPosition(r); },
            [this](int r) { return rowHeight(r); }, [this](int y) { return rowAt(y); });
    }
    // The orientation means something only when section is 0 or more, so callers test section
    // first.
    return border;
}

void SheetGridView::ShowBorderPointer(const Border& border) {
    if (border.section < 0) {
        viewport()->unsetCursor();
    } else {
        viewport()->setCursor(border.orientation == Qt::Horizontal ? Qt::SplitHCursor
                                                                   : Qt::SplitVCursor);
    }
}

void SheetGridView::mousePressEvent(QMouseEvent* event) {
    const Border border =
        event->button() == Qt::LeftButton ? BorderAt(event->position().toPoint()) : Border{};
    // A press off the borders goes to QTableView, which moves the focus cell. A press on a border
    // does not, so resizing never changes the chosen cell.
    if (border.section < 0) {
        QTableView::mousePressEvent(event);
        return;
    }
    drag_ = border;
    const bool columns = border.orientation == Qt::Horizontal;
    dragFrom_ = columns ? event->position().toPoint().x() : event->position().toPoint().y();
    // The new size is worked out from the size and position at the press, not from the last move,
    // so errors cannot add up: a 60-pixel column pressed at 88 and dragged to 108 becomes 80.
    sizeFrom_ = columns ? ColumnWidth(border.section) : RowHeight(border.section);
    ShowBorderPointer(border);
    event->accept();
}

void SheetGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_.section < 0) {
        // With the left button held but no border taken, the pointer shape stays as it is, even
        // when it crosses a border.
        if (!(event->buttons() & Qt::LeftButton)) ShowBorderPointer(BorderAt(at));
        QTableView::mouseMoveEvent(event);
        return;
    }
    if (drag_.orientation == Qt::Horizontal) {
        SetColumnWidth(drag_.section, sizeFrom_ + at.x() - dragFrom_);
    } else {
        SetRowHeight(drag_.section, sizeFrom_ + at.y() - dragFrom_);
    }
    event->accept();
}

void SheetGridView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it; only the left one does.
    if (drag_.section < 0 || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    // From here DraggingBorder is false, so code that must tell this release from a click has to
    // ask before this handler runs.
    drag_ = Border{};
    ShowBorderPointer(BorderAt(event->position().toPoint()));
    event->accept();
}
