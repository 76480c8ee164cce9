// Workbooks (.xls and .xlsx) read as sheets of typed cells, and the text each cell shows.
//
//   auto book = sheets::OpenWorkbook("/home/me/名单.xlsx");   // nullptr: not a workbook
//   for (const std::string& name : book->SheetNames()) ...    // workbook order, hidden ones too
//   sheets::SheetTable table;
//   sheets::ReadSheetTable(*book, 0, table);                  // the first sheet as texts
//   table.Text(0, 0);                                          // "张三", "12.00000000", ...
//
// The format is told by the file's first bytes, not by its name. .xls (BIFF8): the compound
// file's workbook stream and its records, formula cells by their stored results; .xlsx: libzip
// and expat.
// Both readers stream and stop at the limits below: a file past a limit or malformed gives no
// sheets, or a sheet cut where the limit was reached, never unbounded memory. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheets {

enum class ValueType : uint8_t { Empty, Text, Number, Date, Boolean, Error };

// One cell's value. `number` holds numbers, dates (days since 1899-12-30, the OLE date) and
// booleans (0 or 1); `text` holds texts (UTF-8) and error codes ("#DIV/0!"), and stays valid only
// during the call that hands the value over.
struct Value {
    ValueType type = ValueType::Empty;
    double number = 0.0;
    std::string_view text;
};

// The text a cell shows in the naming grid: "" for empty cells and errors, the text as stored,
// numbers as "%.8f" (12 gives "12.00000000", -0 gives "0.00000000"), dates as "%Y-%m-%d %H:%M:%S", TRUE or FALSE.
std::string TextOf(const Value& value);

// True when an Excel number format shows its number as a date or a time. Where the file defines
// the format's code, the code alone decides: a date when it holds y, m, d, h or s outside quotes,
// escapes and [colour] brackets ([h], [mm], [ss] elapsed-time codes count). Writers number their
// own formats from 50 on, so an id says nothing once its code is known. Only an id the file
// leaves undefined (no code) has Excel's built-in meaning: dates are 14-22, 27-36, 45-47, 50-58.
bool IsDateFormat(int formatId, std::optional<std::string_view> code);

// "%Y-%m-%d %H:%M:%S" of an OLE date (days since 1899-12-30, fraction = time of day, rounded to
// the second). False outside 0001-01-01 to 9999-12-31.
bool FormatOleDate(double oleDate, std::string& out);

// Excel's serial day number (1900 system: 1 is 1900-01-01 as Excel shows it, counting Excel's
// 1900-02-29; 1904 system: 0 is 1904-01-01) as an OLE date.
double OleDateOfSerial(double serial, bool date1904);

struct Limits {
    uint64_t maxFileBytes = 512ull << 20;  // the workbook file itself
    uint64_t maxPartBytes = 256ull << 20;  // uncompressed size of one part of an .xlsx
    uint64_t maxRatio = 1100;              // uncompressed : compressed, parts above 1 MiB
    uint32_t maxRows = 1048576;            // Excel's own limits (BIFF8: 65536 x 256)
    uint32_t maxColumns = 16384;
    uint64_t maxCells = 8000000;  // cells with a value, per sheet
    uint64_t maxSharedStrings = 4000000;
};

// Receives the cells of a sheet with a value (empty cells are not reported), row by row in the
// order the file holds them. Return false to stop the read.
class CellSink {
public:
    virtual ~CellSink() = default;
    virtual bool Cell(uint32_t row, uint32_t column, const Value& value) = 0;
    // Told before the first cell by a reader that knows it: about how many rows and cells will
    // come and how many bytes their texts (TextOf) will take, at most.
    virtual void Expect(uint32_t rows, uint64_t cells, uint64_t textBytes) {}
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // Worksheet names in workbook order, hidden sheets included; chart sheets are not listed.
    virtual const std::vector<std::string>& SheetNames() const = 0;
    // Streams sheet `index` into the sink. False when the sheet cannot be read, or was cut at a
    // limit or by malformed content; what was reported before that stays reported.
    virtual bool ReadSheet(size_t index, CellSink& sink) = 0;
};

// Why a workbook did not open.
enum class OpenError : uint8_t {
    None,
    Unreadable,    // the file cannot be read: missing, not allowed, not a regular file
    TooLarge,      // more than Limits::maxFileBytes
    NotAWorkbook,  // neither format, or damaged
    OldFormat,     // Excel 5.0/95 or older (BIFF2 to BIFF7)
    Encrypted,     // saved with a password to open
};

// Opens a workbook file by its content; nullptr when it is neither format or cannot be read,
// and then `why` (when given) tells the reason.
std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path, const Limits& limits = {},
                                             OpenError* why = nullptr);
// The two readers on bytes in memory (the fuzz targets use these).
std::unique_ptr<WorkbookReader> OpenXlsxBytes(std::string bytes, const Limits& limits = {},
                                              OpenError* why = nullptr);
std::unique_ptr<WorkbookReader> OpenXlsBytes(const std::string& bytes, const Limits& limits = {},
                                             OpenError* why = nullptr);

// A sheet as the grid shows it: the text of every cell that has one, sparse and compact (one
// text buffer, 8 bytes per cell and 4 per row), looked up by row and column from 0.
class SheetTable {
public:
    // Texts of one table, all cells together.
    static constexpr size_t kMaxTextBytes = size_t{256} << 20;

    void Clear();
    // Adds a cell; empty texts are not stored. Cells may come in any order; of two at one place
    // the later wins. False (nothing added) once the texts would pass kMaxTextBytes.
    bool Add(uint32_t row, uint32_t column, std::string_view text);
    // Room for what is about to be added, so that a big sheet is not copied as it grows
    // (capped at the table's limits).
    void Reserve(uint32_t rows, uint64_t cells, uint64_t textBytes);
    // Puts the cells in order once all are added; Text() needs it.
    void Finish();
    // Rows and columns up to the last cell with a text (0 by 0 for a sheet without any).
    uint32_t Rows() const { return rows_; }
    uint32_t Columns() const { return columns_; }
    std::string_view Text(uint32_t row, uint32_t column) const;
    size_t TextBytes() const { return texts_.size(); }
    size_t CellCount() const { return cells_.size() + loose_.size(); }

private:
    struct Cell {
        uint32_t column, offset;  // the text runs to the next cell's offset
    };
    struct Loose {
        uint32_t row, column, offset, length;
    };
    void Loosen();

    std::vector<Cell> cells_;         // in row and column order
    std::vector<uint32_t> rowStart_;  // index into cells_ of each row's first cell (+ an end)
    std::vector<Loose> loose_;        // cells added out of order, until Finish
    std::string texts_;
    uint32_t rows_ = 0, columns_ = 0;
    uint32_t lastRow_ = 0, lastColumn_ = 0;
    bool any_ = false, finished_ = true;
};

// Reads sheet `index` into `table` as texts (TextOf). False as ReadSheet; the table then holds
// what was read before the stop.
bool ReadSheetTable(WorkbookReader& book, size_t index, SheetTable& table);

}  // namespace sheets
