// What both workbook fuzz targets do with a workbook that opened: every sheet into a table.
#pragma once

#include <memory>

#include "platform/sheets/sheets.h"

inline void ReadEverySheet(const std::unique_ptr<sheets::WorkbookReader>& book) {
    if (!book) return;
    for (size_t i = 0; i < book->SheetNames().size() && i < 8; ++i) {
        sheets::SheetTable table;
        sheets::ReadSheetTable(*book, i, table);
        for (uint32_t r = 0; r < table.Rows() && r < 64; ++r) (void)table.Text(r, 0);
    }
}

// Limits that keep each run short; the limits' code paths are the same as the program's.
inline sheets::Limits FuzzLimits() {
    sheets::Limits limits;
    limits.maxPartBytes = 8u << 20;
    limits.maxCells = 200000;
    return limits;
}
