// A sheet's texts, sparse and compact, for the naming grid.
#include <algorithm>

#include "platform/sheets/sheets.h"

namespace sheets {

void SheetTable::Clear() { *this = SheetTable(); }

// Cells that arrive in ascending row and column order go straight into cells_; the first one that
// doesn't makes Loosen move them all to loose_, and later cells follow there until Finish sorts
// them.
bool SheetTable::Add(uint32_t row, uint32_t column, std::string_view text) {
    // An empty text takes no room and counts as added; it does not blank a text stored earlier at
    // the same place.
    if (text.empty()) return true;
    // Checked before anything changes, so a refused text leaves the table as it was, finished or
    // not.
    if (texts_.size() + text.size() > kMaxTextBytes) return false;
    if (finished_ && !cells_.empty()) rowStart_.pop_back();  // the end mark of a finished table
    finished_ = false;
    const uint32_t offset = static_cast<uint32_t>(texts_.size());
    // A repeat of the last place counts as out of order too, so that Finish can settle which text
    // stays.
    if (any_ && loose_.empty() && (row < lastRow_ || (row == lastRow_ && column <= lastColumn_)))
        Loosen();
    if (!loose_.empty()) {
        loose_.push_back(Loose{row, column, offset, static_cast<uint32_t>(text.size())});
    } else {
        while (rowStart_.size() <= row) rowStart_.push_back(static_cast<uint32_t>(cells_.size()));
        cells_.push_back(Cell{column, offset});
    }
    texts_.append(text);
    any_ = true;
    lastRow_ = row;
    lastColumn_ = column;
    return true;
}

void SheetTable::Reserve(uint32_t rows, uint64_t cells, uint64_t textBytes) {
    // Never more than one row per cell, nor cells than their texts could hold.
    const uint64_t maxCells = kMaxTextBytes;
    rowStart_.reserve(
        static_cast<size_t>(std::min<uint64_t>({rows + uint64_t{1}, cells + 1, maxCells})));
    // Add stores no empty text, so each cell has at least one byte and the byte limit also bounds
    // the cells.
    cells_.reserve(static_cast<size_t>(std::min(cells, maxCells)));
    texts_.reserve(static_cast<size_t>(std::min<uint64_t>(textBytes, kMaxTextBytes)));
}

// From here on the cells are gathered with their rows and put in order by Finish.
void SheetTable::Loosen() {
    loose_.reserve(cells_.size() + 1);
    for (uint32_t r = 0; r < rowStart_.size(); ++r) {
        const size_t end = r + 1 < rowStart_.size() ? rowStart_[r + 1] : cells_.size();
        for (size_t i = rowStart_[r]; i < end; ++i) {
            // A Cell keeps no length: its text ends where the next cell's begins. This works for
            // the last cell because Add calls Loosen before appending the new text.
            const size_t next = i + 1 < cells_.size() ? cells_[i + 1].offset : texts_.size();
            loose_.push_back(Loose{r, cells_[i].column, cells_[i].offset,
                                   static_cast<uint32_t>(next - cells_[i].offset)});
        }
    }
    cells_.clear();
    rowStart_.clear();
}

void SheetTable::Finish() {
    if (!loose_.empty()) {
        // The sort must be stable: cells at one place keep their order of arrival, which the loop
        // below relies on to keep the latest.
        std::stable_sort(loose_.begin(), loose_.end(), [](const Loose& a, const Loose& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // Texts are copied in sorted order, since lengths come from neighbouring offsets. "A" at
        // (1,0), "B" at (0,0), then "C" at (1,0) sort as B, A, C; A is dropped, leaving "BC" with
        // offsets 0 and 1.
        std::string texts;
        texts.reserve(texts_.size());
        cells_.clear();
        rowStart_.clear();
        for (size_t i = 0; i < loose_.size(); ++i) {
            const Loose& e = loose_[i];
            // Of two cells at one place, the later one (the last in this run) wins.
            if (i + 1 < loose_.size() && loose_[i + 1].row == e.row &&
                loose_[i + 1].column == e.column)
                continue;
            while (rowStart_.size() <= e.row)
                rowStart_.push_back(static_cast<uint32_t>(cells_.size()));
            cells_.push_back(Cell{e.column, static_cast<uint32_t>(texts.size())});
            texts.append(texts_, e.offset, e.length);
        }
        texts_.swap(texts);
        std::vector<Loose>().swap(loose_);
    }
    // A second Finish in a row must not add another end mark.
    if (!finished_ || cells_.empty()) {
        // Counted before the end mark goes in. Cells at (0,1) and (2,0) give row starts 0, 1, 1,
        // so three rows; the mark 2 then closes the last, and row 1 is empty because its start
        // equals its end.
        rows_ = static_cast<uint32_t>(rowStart_.size());
        if (!cells_.empty() || !rowStart_.empty())
            rowStart_.push_back(static_cast<uint32_t>(cells_.size()));
    }
    finished_ = true;
    columns_ = 0;
    for (const Cell& c : cells_) columns_ = std::max(columns_, c.column + 1);
}

// The view points into texts_ and holds only until the table is next changed. Before Finish, and
// for a place without a cell, it is empty.
std::string_view SheetTable::Text(uint32_t row, uint32_t column) const {
    if (!finished_ || row >= rows_ || row + size_t{1} >= rowStart_.size()) return {};
    const auto first = cells_.begin() + rowStart_[row];
    const auto last = cells_.begin() + rowStart_[row + 1];
    // The binary search needs the columns of a row ascending and without repeats, as Add and
    // Finish leave them.
    const auto it = std::lower_bound(first, last, column,
                                     [](const Cell& e, uint32_t c) { return e.column < c; });
    if (it == last || it->column != column) return {};
    const size_t i = static_cast<size_t>(it - cells_.begin());
    const size_t end = i + 1 < cells_.size() ? cells_[i + 1].offset : texts_.size();
    return std::string_view(texts_).substr(it->offset, end - it->offset);
}

namespace {

// Passes a sheet's cells into a SheetTable as text and remembers in full_ whether one was refused.
class TableSink : public CellSink {
public:
    explicit TableSink(SheetTable& table) : table_(table) {}
    bool Cell(uint32_t row, uint32_t column, const Value& value) override {
        // TextOf, without a string made for each cell: texts go in as they are, dates through
        // a buffer kept for them.
        std::string other;
        std::string_view text;
        if (value.type == ValueType::Text) {
            text = value.text;
        } else if (value.type == ValueType::Date && FormatOleDate(value.number, date_)) {
            text = date_;
        } else {
            other = TextOf(value);
            text = other;
        }
        if (table_.Add(row, column, text)) return true;
        full_ = true;
        return false;
    }
    void Expect(uint32_t rows, uint64_t cells, uint64_t textBytes) override {
        table_.Reserve(rows, cells, textBytes);
    }
    bool full_ = false;

private:
    SheetTable& table_;
    std::string date_;
};

}  // namespace

// Finish runs even after a failed read, so the cells taken up to then can be looked up. A full
// table gives false whatever ReadSheet returned.
bool ReadSheetTable(WorkbookReader& book, size_t index, SheetTable& table) {
    table.Clear();
    TableSink sink(table);
    const bool ok = book.ReadSheet(index, sink);
    table.Finish();
    return ok && !sink.full_;
}

}  // namespace sheets
