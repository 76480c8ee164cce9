// .xls (BIFF8) workbooks: the cells through libfreexl; the stored results of formula cells and
// the boolean and error cells, which freexl leaves empty, from the workbook stream itself.
#include <freexl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/sheets/readers.h"

namespace sheets {

namespace {

uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// `count` characters of a BIFF8 string starting at `at` in the pieces (a record and its
// CONTINUE records); each piece after the first starts with a new flags byte. The pieces run
// out quietly: what was there is kept.
std::string DecodeChars(const std::vector<std::string_view>& pieces, size_t at, bool wide, size_t count) {
    std::string out;
    size_t piece = 0;
    std::string_view p = pieces.empty() ? std::string_view() : pieces[0];
    uint16_t pendingHigh = 0;
    bool havePendingHigh = false;
    while (count > 0) {
        const size_t width = wide ? 2 : 1;
        if (at + width > p.size()) {
            if (++piece >= pieces.size()) break;
            p = pieces[piece];
            if (p.empty()) break;
            wide = (p[0] & 1) != 0;
            at = 1;
            continue;
        }
        uint32_t unit = wide ? U16(p, at) : static_cast<uint8_t>(p[at]);
        at += width;
        --count;
        if (havePendingHigh) {
            havePendingHigh = false;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800u) << 10) + (unit - 0xDC00));
                continue;
            }
            AppendUtf8(out, 0xFFFD);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pendingHigh = static_cast<uint16_t>(unit);
            havePendingHigh = true;
            continue;
        }
        AppendUtf8(out, unit);
    }
    if (havePendingHigh) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string ErrorText(uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR";
    }
}

struct StoredCell {
    uint32_t row = 0;
    uint16_t column = 0;
    ValueType type = ValueType::Empty;
    double number = 0;
    std::string text;
};

struct SheetScan {
    std::string name;
    uint64_t denseCells = 0;          // rows x columns by the DIMENSION record
    std::vector<StoredCell> stored;   // formula results, booleans, errors
};

// The records of the workbook stream this reader needs.
class BiffScan {
public:
    bool Run(const std::string& stream, const Limits& limits) {
        stream_ = stream;
        size_t pos = 0;
        std::vector<std::pair<uint32_t, std::string>> sheetStarts;
        std::map<uint16_t, std::string> formats;
        std::vector<uint16_t> xfFormat;
        bool first = true;
        while (pos + 4 <= stream_.size()) {
            const uint16_t type = U16(stream_, pos);
            const uint16_t len = U16(stream_, pos + 2);
            if (pos + 4 + len > stream_.size()) return false;
            const std::string_view d(stream_.data() + pos + 4, len);
            pos += 4 + size_t{len};
            if (first) {
                // BIFF8 only: BOF of version 0x0600.
                if (type != 0x0809 || len < 4 || U16(d, 0) != 0x0600) return false;
                first = false;
                continue;
            }
            if (type == 0x000A) break;  // EOF of the globals
            if (type == 0x002F) return false;  // FILEPASS: encrypted
            if (type == 0x0022 && len >= 2) date1904_ = U16(d, 0) != 0;
            if (type == 0x0085 && len >= 8) {  // BOUNDSHEET
                if (static_cast<uint8_t>(d[5]) != 0) continue;  // worksheets only
                const size_t cch = static_cast<uint8_t>(d[6]);
                const bool wide = (d[7] & 1) != 0;
                sheetStarts.emplace_back(U32(d, 0), DecodeChars({d}, 8, wide, cch));
            }
            if (type == 0x041E && len >= 5) {  // FORMAT
                formats[U16(d, 0)] = DecodeChars({d}, 5, (d[4] & 1) != 0, U16(d, 2));
            }
            if (type == 0x00E0 && len >= 4 && xfFormat.size() < 65536) xfFormat.push_back(U16(d, 2));
        }
        for (uint16_t f : xfFormat) {
            const auto it = formats.find(f);
            xfIsDate_.push_back(IsDateFormat(f, it == formats.end() ? std::string_view() : it->second));
        }
        uint64_t dense = 0;
        for (const auto& [start, name] : sheetStarts) {
            SheetScan sheet;
            sheet.name = name;
            ScanSheet(start, limits, sheet);
            dense += sheet.denseCells;
            sheets_.push_back(std::move(sheet));
        }
        denseCells_ = dense;
        return true;
    }

    std::vector<SheetScan> sheets_;
    uint64_t denseCells_ = 0;

private:
    bool IsDateXf(uint16_t xf) const { return xf < xfIsDate_.size() && xfIsDate_[xf]; }

    void ScanSheet(uint32_t start, const Limits& limits, SheetScan& sheet) {
        size_t pos = start;
        if (pos + 4 > stream_.size() || U16(stream_, pos) != 0x0809) return;
        StoredCell* awaitingString = nullptr;
        while (pos + 4 <= stream_.size()) {
            const uint16_t type = U16(stream_, pos);
            const uint16_t len = U16(stream_, pos + 2);
            if (pos + 4 + len > stream_.size()) return;
            const std::string_view d(stream_.data() + pos + 4, len);
            pos += 4 + size_t{len};
            if (type == 0x000A) return;  // EOF
            if (type == 0x0200 && len >= 12) {  // DIMENSION
                // freexl keeps cells from A1 to the last row and column.
                sheet.denseCells = uint64_t{U32(d, 4)} * U16(d, 10);
            }
            if (sheet.stored.size() >= limits.maxCells) continue;
            if (type == 0x0006 && len >= 20) {  // FORMULA
                StoredCell cell;
                cell.row = U16(d, 0);
                cell.column = U16(d, 2);
                const uint16_t xf = U16(d, 4);
                awaitingString = nullptr;
                if (U16(d, 12) == 0xFFFF) {
                    const uint8_t kind = static_cast<uint8_t>(d[6]);
                    if (kind == 0) {
                        cell.type = ValueType::Text;  // the text comes in the STRING record
                    } else if (kind == 1) {
                        cell.type = ValueType::Boolean;
                        cell.number = d[8] != 0 ? 1 : 0;
                    } else if (kind == 2) {
                        cell.type = ValueType::Error;
                        cell.text = ErrorText(static_cast<uint8_t>(d[8]));
                    } else {
                        continue;  // an empty text
                    }
                } else {
                    std::memcpy(&cell.number, d.data() + 6, 8);
                    if (!std::isfinite(cell.number)) continue;
                    cell.type = IsDateXf(xf) ? ValueType::Date : ValueType::Number;
                    if (cell.type == ValueType::Date) cell.number = OleDateOfSerial(cell.number, date1904_);
                }
                sheet.stored.push_back(std::move(cell));
                if (sheet.stored.back().type == ValueType::Text) awaitingString = &sheet.stored.back();
            } else if (type == 0x0207 && len >= 3 && awaitingString) {  // STRING
                std::vector<std::string_view> pieces{d};
                size_t next = pos;
                while (next + 4 <= stream_.size() && U16(stream_, next) == 0x003C) {
                    const uint16_t clen = U16(stream_, next + 2);
                    if (next + 4 + clen > stream_.size()) break;
                    pieces.emplace_back(stream_.data() + next + 4, clen);
                    next += 4 + size_t{clen};
                }
                awaitingString->text = DecodeChars(pieces, 3, (d[2] & 1) != 0, U16(d, 0));
                if (awaitingString->text.empty()) awaitingString->type = ValueType::Empty;
                awaitingString = nullptr;
            } else if (type == 0x0205 && len >= 8) {  // BOOLERR
                StoredCell cell;
                cell.row = U16(d, 0);
                cell.column = U16(d, 2);
                if (d[7] == 0) {
                    cell.type = ValueType::Boolean;
                    cell.number = d[6] != 0 ? 1 : 0;
                } else {
                    cell.type = ValueType::Error;
                    cell.text = ErrorText(static_cast<uint8_t>(d[6]));
                }
                sheet.stored.push_back(std::move(cell));
            } else if (type != 0x003C && type != 0x04BC && type != 0x0221 && type != 0x0236) {
                // Only CONTINUE and the shared, array and table formula records may stand
                // between a formula and its text result.
                awaitingString = nullptr;
            }
        }
    }

    std::string_view stream_;
    bool date1904_ = false;
    std::vector<bool> xfIsDate_;
};

// The value of a freexl cell.
bool ValueOfFreexl(const FreeXL_CellValue& cell, Value& value) {
    double ole = 0;
    switch (cell.type) {
    case FREEXL_CELL_INT:
        value = Value{ValueType::Number, static_cast<double>(cell.value.int_value), {}};
        return true;
    case FREEXL_CELL_DOUBLE:
        value = Value{ValueType::Number, cell.value.double_value, {}};
        return std::isfinite(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        if (!cell.value.text_value || !*cell.value.text_value) return false;
        value = Value{ValueType::Text, 0, cell.value.text_value};
        return true;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        if (!cell.value.text_value || !OleDateOfIso(cell.value.text_value, ole)) return false;
        value = Value{ValueType::Date, ole, {}};
        return true;
    case FREEXL_CELL_TIME: {
        int h = 0, m = 0, s = 0;
        if (!cell.value.text_value || std::sscanf(cell.value.text_value, "%d:%d:%d", &h, &m, &s) != 3) {
            return false;
        }
        value = Value{ValueType::Date, (h * 3600 + m * 60 + s) / 86400.0, {}};
        return true;
    }
    default:
        return false;
    }
}

class XlsReader : public WorkbookReader {
public:
    ~XlsReader() override {
        if (handle_) freexl_close(handle_);
    }

    bool Open(const std::string& path, const std::string& bytes, const Limits& limits) {
        limits_ = limits;
        std::string stream;
        if (!ReadCompoundStream(bytes, {u"Workbook", u"Book"}, limits.maxFileBytes, stream)) return false;
        BiffScan scan;
        if (!scan.Run(stream, limits)) return false;
        stream.clear();
        stream.shrink_to_fit();
        for (SheetScan& s : scan.sheets_) names_.push_back(s.name);
        // freexl keeps every sheet as rows x columns cells: past the limit it is not asked.
        denseOk_ = scan.denseCells_ <= limits.maxDenseCells;
        sheets_ = std::move(scan.sheets_);
        if (!denseOk_) return true;
        if (freexl_open(path.c_str(), &handle_) != FREEXL_OK) {
            handle_ = nullptr;
            return false;
        }
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return false;
        // freexl's sheets must be ours, in the same order.
        if (count != names_.size()) return false;
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK || !name || names_[i] != name) {
                return false;
            }
        }
        return true;
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, CellSink& sink) override {
        if (index >= names_.size() || !denseOk_ || !handle_) return false;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK) {
            return false;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK) return false;
        std::vector<StoredCell>& stored = sheets_[index].stored;
        std::stable_sort(stored.begin(), stored.end(), [](const StoredCell& a, const StoredCell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        size_t next = 0;
        uint64_t cells = 0;
        const uint32_t lastRow = std::min<uint32_t>(rows, limits_.maxRows);
        const uint32_t lastColumn = std::min<uint32_t>(columns, limits_.maxColumns);
        for (uint32_t r = 0; r < lastRow; ++r) {
            for (uint32_t c = 0; c < lastColumn; ++c) {
                Value value;
                while (next < stored.size() &&
                       (stored[next].row < r || (stored[next].row == r && stored[next].column < c))) {
                    ++next;
                }
                // The last of several records for one cell wins.
                size_t hit = next;
                while (hit < stored.size() && stored[hit].row == r && stored[hit].column == c) ++hit;
                if (hit > next) {
                    const StoredCell& s = stored[hit - 1];
                    value = Value{s.type, s.number, s.text};
                } else {
                    FreeXL_CellValue cell;
                    if (freexl_get_cell_value(handle_, r, static_cast<unsigned short>(c), &cell) != FREEXL_OK ||
                        !ValueOfFreexl(cell, value)) {
                        continue;
                    }
                }
                if (value.type == ValueType::Empty) continue;
                if (++cells > limits_.maxCells) return false;
                if (!sink.Cell(r, c, value)) return true;
            }
        }
        return lastRow == rows && lastColumn == columns;
    }

private:
    const void* handle_ = nullptr;
    Limits limits_;
    bool denseOk_ = false;
    std::vector<std::string> names_;
    std::vector<SheetScan> sheets_;
};

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes.data(), size));
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsFile(const std::string& path, const Limits& limits) {
    std::string bytes;
    if (!ReadWholeFile(path, limits.maxFileBytes, bytes)) return nullptr;
    auto reader = std::make_unique<XlsReader>();
    if (!reader->Open(path, bytes, limits)) return nullptr;
    return reader;
}

std::unique_ptr<WorkbookReader> OpenXlsBytes(const std::string& bytes, const Limits& limits) {
    if (bytes.size() > limits.maxFileBytes) return nullptr;
    // freexl opens files only: a private temporary file, removed at once after the open.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelmaro-xls-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    bool written = true;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    auto reader = std::make_unique<XlsReader>();
    const bool ok = written && reader->Open(pattern, bytes, limits);
    unlink(pattern.c_str());
    if (!ok) return nullptr;
    return reader;
}

}  // namespace sheets
