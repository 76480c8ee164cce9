// .xls bytes through the workbook reader: the compound file and the BIFF8 records, every sheet
// into a table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sheets/sheets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sheets::Limits limits;
    limits.maxCells = 200000;
    auto book = sheets::OpenXlsBytes(std::string(reinterpret_cast<const char*>(data), size), limits);
    if (!book) return 0;
    for (size_t i = 0; i < book->SheetNames().size() && i < 8; ++i) {
        sheets::SheetTable table;
        sheets::ReadSheetTable(*book, i, table);
        for (uint32_t r = 0; r < table.Rows() && r < 64; ++r) (void)table.Text(r, 0);
    }
    return 0;
}
