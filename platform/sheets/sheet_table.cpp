// A sheet's texts, sparse and compact, for the naming grid.
#include <algorithm>

#include "platform/sheets/sheets.h"

namespace sheets {

void SheetTable::Clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    rowStart_.clear();
    rowStart_.shrink_to_fit();
    texts_.clear();
    texts_.shrink_to_fit();
    rows_ = columns_ = 0;
    sorted_ = true;
}

bool SheetTable::Add(uint32_t row, uint32_t column, std::string_view text) {
    if (text.empty()) return true;
    if (texts_.size() + text.size() > kMaxTextBytes) return false;
    if (!cells_.empty()) {
        const Entry& last = cells_.back();
        if (row < last.row || (row == last.row && column <= last.column)) sorted_ = false;
    }
    cells_.push_back(Entry{row, column, static_cast<uint32_t>(texts_.size()),
                           static_cast<uint32_t>(text.size())});
    texts_.append(text);
    return true;
}

void SheetTable::Finish() {
    if (!sorted_) {
        // Stable, so that of two cells at one place the later one wins below.
        std::stable_sort(cells_.begin(), cells_.end(), [](const Entry& a, const Entry& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::vector<Entry> unique;
        unique.reserve(cells_.size());
        for (const Entry& e : cells_) {
            if (!unique.empty() && unique.back().row == e.row && unique.back().column == e.column) {
                unique.back() = e;
            } else {
                unique.push_back(e);
            }
        }
        cells_.swap(unique);
        sorted_ = true;
    }
    rows_ = cells_.empty() ? 0 : cells_.back().row + 1;
    columns_ = 0;
    for (const Entry& e : cells_) columns_ = std::max(columns_, e.column + 1);
    rowStart_.assign(static_cast<size_t>(rows_) + 1, 0);
    size_t i = 0;
    for (uint32_t r = 0; r <= rows_; ++r) {
        while (i < cells_.size() && cells_[i].row < r) ++i;
        rowStart_[r] = static_cast<uint32_t>(i);
    }
}

std::string_view SheetTable::Text(uint32_t row, uint32_t column) const {
    if (row >= rows_ || rowStart_.size() <= row + size_t{1}) return {};
    const auto first = cells_.begin() + rowStart_[row];
    const auto last = cells_.begin() + rowStart_[row + 1];
    const auto it = std::lower_bound(first, last, column,
                                     [](const Entry& e, uint32_t c) { return e.column < c; });
    if (it == last || it->column != column) return {};
    return std::string_view(texts_).substr(it->offset, it->length);
}

namespace {

class TableSink : public CellSink {
public:
    explicit TableSink(SheetTable& table) : table_(table) {}
    bool Cell(uint32_t row, uint32_t column, const Value& value) override {
        if (table_.Add(row, column, TextOf(value))) return true;
        full_ = true;
        return false;
    }
    bool full_ = false;

private:
    SheetTable& table_;
};

}  // namespace

bool ReadSheetTable(WorkbookReader& book, size_t index, SheetTable& table) {
    table.Clear();
    TableSink sink(table);
    const bool ok = book.ReadSheet(index, sink);
    table.Finish();
    return ok && !sink.full_;
}

}  // namespace sheets
