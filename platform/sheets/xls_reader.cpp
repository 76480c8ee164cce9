// .xls (BIFF8) workbooks: the workbook stream's records read here, every length checked
// against its record. (freexl 1.0.6 reads past a stack buffer on damaged files, and leaves
// formula results and boolean cells empty, so outside bytes do not go through it.)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Reads through a record and the CONTINUE records after it as one run of bytes. Characters of
// a string that reach into the next piece start there with a new flags byte (high-byte or not),
// as BIFF8 splits them. Reading past the end gives zeros and sets `overrun`.
class PieceCursor {
public:
    explicit PieceCursor(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

    bool overrun = false;

    uint8_t U8() {
        if (!Ready()) return 0;
        return static_cast<uint8_t>(pieces_[piece_][at_++]);
    }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
    void Skip(uint64_t n) {
        while (n > 0 && Ready()) {
            const size_t room = pieces_[piece_].size() - at_;
            const size_t step = static_cast<size_t>(std::min<uint64_t>(room, n));
            at_ += step;
            n -= step;
        }
    }
    // `count` characters, UTF-16 code units when wide, Latin-1 bytes otherwise; UTF-8 out.
    std::string Chars(size_t count, bool wide) {
        std::string out;
        uint32_t pendingHigh = 0;
        while (count > 0) {
            if (at_ >= Current().size()) {
                // The characters go on in the next piece, after its own flags byte.
                if (piece_ + 1 >= pieces_.size()) {
                    overrun = true;
                    break;
                }
                ++piece_;
                at_ = 0;
                if (Current().empty()) continue;
                wide = (U8() & 1) != 0;
                continue;
            }
            uint32_t unit = wide ? U16() : U8();
            if (overrun) break;
            --count;
            if (pendingHigh) {
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh = 0;
                    continue;
                }
                AppendUtf8(out, 0xFFFD);
                pendingHigh = 0;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                pendingHigh = unit;
                continue;
            }
            AppendUtf8(out, unit);
            if (out.size() > kMaxTextBytes) {
                overrun = true;
                break;
            }
        }
        if (pendingHigh) AppendUtf8(out, 0xFFFD);
        return out;
    }
    // A string with a 1- or 2-byte length and its flags byte; rich-text runs and phonetic data
    // are stepped over when `extended` (the SST's strings).
    std::string String(bool twoByteLength, bool extended) {
        const size_t cch = twoByteLength ? U16() : U8();
        const uint8_t flags = U8();
        uint16_t runs = 0;
        uint32_t ext = 0;
        if (extended && (flags & 0x08)) runs = U16();
        if (extended && (flags & 0x04)) ext = U32();
        std::string text = Chars(cch, (flags & 1) != 0);
        Skip(uint64_t{runs} * 4 + ext);
        return text;
    }
    bool AtEnd() const { return piece_ >= pieces_.size() || (piece_ + 1 == pieces_.size() && at_ >= Current().size()); }

private:
    static constexpr size_t kMaxTextBytes = 1 << 20;
    std::string_view Current() const { return piece_ < pieces_.size() ? pieces_[piece_] : std::string_view(); }
    // Moves on to the next piece at the end of one (no flags byte outside characters).
    bool Ready() {
        while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
        if (piece_ >= pieces_.size()) {
            overrun = true;
            return false;
        }
        return true;
    }

    std::vector<std::string_view> pieces_;
    size_t piece_ = 0, at_ = 0;
};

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

// One record of the workbook stream: its type, its data and where the next one starts.
struct Record {
    uint16_t type = 0;
    std::string_view data;
    size_t next = 0;
};

bool RecordAt(std::string_view stream, size_t pos, Record& r) {
    if (pos + 4 > stream.size()) return false;
    const uint16_t len = U16(stream, pos + 2);
    if (pos + 4 + len > stream.size()) return false;
    r = Record{U16(stream, pos), stream.substr(pos + 4, len), pos + 4 + size_t{len}};
    return true;
}

// A record's data and the CONTINUE records after it.
std::vector<std::string_view> WithContinues(std::string_view stream, const Record& first) {
    std::vector<std::string_view> pieces{first.data};
    Record r;
    for (size_t pos = first.next; RecordAt(stream, pos, r) && r.type == 0x003C; pos = r.next) {
        pieces.push_back(r.data);
    }
    return pieces;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, perhaps divided by 100.
double RkValue(uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 0x01 ? v / 100.0 : v;
}

class XlsReader : public WorkbookReader {
public:
    explicit XlsReader(const Limits& limits) : limits_(limits) {}

    // The workbook globals: sheets, number formats, cell formats, the shared strings.
    bool Open(std::string stream) {
        stream_ = std::move(stream);
        Record r;
        // BIFF8 only: a workbook BOF of version 0x0600.
        if (!RecordAt(stream_, 0, r) || r.type != 0x0809 || r.data.size() < 4 || U16(r.data, 0) != 0x0600) {
            return false;
        }
        std::map<uint16_t, std::string> formats;
        std::vector<uint16_t> xfFormat;
        for (size_t pos = r.next; RecordAt(stream_, pos, r); pos = r.next) {
            const std::string_view d = r.data;
            if (r.type == 0x000A) break;        // EOF of the globals
            if (r.type == 0x002F) return false;  // FILEPASS: encrypted
            if (r.type == 0x0022 && d.size() >= 2) date1904_ = U16(d, 0) != 0;
            if (r.type == 0x0085 && d.size() >= 8) {  // BOUNDSHEET
                if (static_cast<uint8_t>(d[5]) != 0 || names_.size() >= 65536) continue;  // worksheets only
                PieceCursor name({d.substr(6)});
                std::string text = name.String(false, false);
                if (name.overrun || U32(d, 0) >= stream_.size()) continue;
                sheetStart_.push_back(U32(d, 0));
                names_.push_back(std::move(text));
            }
            if (r.type == 0x041E && d.size() >= 5) {  // FORMAT
                PieceCursor code({d.substr(2)});
                std::string text = code.String(true, false);
                if (!code.overrun && formats.size() < 65536) formats[U16(d, 0)] = std::move(text);
            }
            if (r.type == 0x00E0 && d.size() >= 4 && xfFormat.size() < 65536) xfFormat.push_back(U16(d, 2));
            if (r.type == 0x00FC && d.size() >= 8) ReadSharedStrings(WithContinues(stream_, r));
        }
        for (uint16_t f : xfFormat) {
            const auto it = formats.find(f);
            xfIsDate_.push_back(IsDateFormat(f, it == formats.end() ? std::string_view() : it->second));
        }
        return true;
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, CellSink& sink) override {
        if (index >= sheetStart_.size()) return false;
        Record r;
        if (!RecordAt(stream_, sheetStart_[index], r) || r.type != 0x0809) return false;
        int depth = 1;  // charts inside a sheet come with a BOF and an EOF of their own
        uint64_t cells = 0;
        bool stopped = false, cut = false;
        // A formula whose text result comes in the STRING record after it.
        bool awaitingString = false;
        uint32_t stringRow = 0, stringColumn = 0;

        auto emit = [&](uint32_t row, uint32_t column, const Value& value) {
            if (value.type == ValueType::Empty) return;
            if (row >= limits_.maxRows || column >= limits_.maxColumns || ++cells > limits_.maxCells) {
                cut = true;
                return;
            }
            if (!sink.Cell(row, column, value)) stopped = true;
        };
        auto number = [&](uint32_t row, uint32_t column, uint16_t xf, double v) {
            if (!std::isfinite(v)) return;
            if (IsDateXf(xf)) {
                emit(row, column, Value{ValueType::Date, OleDateOfSerial(v, date1904_), {}});
            } else {
                emit(row, column, Value{ValueType::Number, v, {}});
            }
        };

        size_t pos = r.next;
        while (!stopped && !cut && RecordAt(stream_, pos, r)) {
            pos = r.next;
            const std::string_view d = r.data;
            const uint16_t type = r.type;
            if (type == 0x0809) ++depth;
            if (type == 0x000A && --depth == 0) break;
            if (depth != 1) continue;
            if (awaitingString && type != 0x0207 && type != 0x003C && type != 0x04BC && type != 0x0221 &&
                type != 0x0236) {
                // Only CONTINUE and the shared, array and table formula records may stand between
                // a formula and its text.
                awaitingString = false;
            }
            if (d.size() < 6) continue;
            const uint32_t row = U16(d, 0), column = U16(d, 2);
            const uint16_t xf = U16(d, 4);
            switch (type) {
            case 0x00FD:  // LABELSST
                if (d.size() >= 10) {
                    const uint32_t i = U32(d, 6);
                    if (i + size_t{1} < sstOffsets_.size()) {
                        emit(row, column, Value{ValueType::Text, 0,
                                                std::string_view(sst_).substr(sstOffsets_[i], sstOffsets_[i + 1] - sstOffsets_[i])});
                    }
                }
                break;
            case 0x0204:  // LABEL
            case 0x00D6: {  // RSTRING
                PieceCursor c(WithContinues(stream_, r));
                c.Skip(6);
                const std::string text = c.String(true, false);
                emit(row, column, Value{ValueType::Text, 0, text});
                break;
            }
            case 0x0203:  // NUMBER
                if (d.size() >= 14) {
                    double v;
                    std::memcpy(&v, d.data() + 6, 8);
                    number(row, column, xf, v);
                }
                break;
            case 0x027E:  // RK
                if (d.size() >= 10) number(row, column, xf, RkValue(U32(d, 6)));
                break;
            case 0x00BD:  // MULRK: (xf, rk) pairs from the first column on
                for (size_t at = 4, c = column; at + 6 <= d.size() - 2 && !stopped && !cut; at += 6, ++c) {
                    number(row, static_cast<uint32_t>(c), U16(d, at), RkValue(U32(d, at + 2)));
                }
                break;
            case 0x0205:  // BOOLERR
                if (d.size() >= 8) {
                    if (d[7] == 0) {
                        emit(row, column, Value{ValueType::Boolean, d[6] != 0 ? 1.0 : 0.0, {}});
                    } else {
                        const std::string code = ErrorText(static_cast<uint8_t>(d[6]));
                        emit(row, column, Value{ValueType::Error, 0, code});
                    }
                }
                break;
            case 0x0006:  // FORMULA: its stored result
                if (d.size() >= 20) {
                    if (U16(d, 12) != 0xFFFF) {
                        double v;
                        std::memcpy(&v, d.data() + 6, 8);
                        number(row, column, xf, v);
                    } else if (d[6] == 0) {
                        awaitingString = true;
                        stringRow = row;
                        stringColumn = column;
                    } else if (d[6] == 1) {
                        emit(row, column, Value{ValueType::Boolean, d[8] != 0 ? 1.0 : 0.0, {}});
                    } else if (d[6] == 2) {
                        const std::string code = ErrorText(static_cast<uint8_t>(d[8]));
                        emit(row, column, Value{ValueType::Error, 0, code});
                    }
                }
                break;
            default:
                break;
            }
            if (type == 0x0207 && awaitingString) {  // STRING: the formula's text (its data has no cell)
                awaitingString = false;
                PieceCursor c(WithContinues(stream_, r));
                const std::string text = c.String(true, false);
                emit(stringRow, stringColumn, Value{ValueType::Text, 0, text});
            }
        }
        return !cut;
    }

private:
    bool IsDateXf(uint16_t xf) const { return xf < xfIsDate_.size() && xfIsDate_[xf]; }

    void ReadSharedStrings(std::vector<std::string_view> pieces) {
        PieceCursor c(std::move(pieces));
        c.Skip(4);
        const uint32_t unique = c.U32();
        sstOffsets_.assign(1, 0);
        for (uint32_t i = 0; i < unique && i < limits_.maxSharedStrings && !c.AtEnd(); ++i) {
            std::string text = c.String(true, true);
            if (c.overrun || sst_.size() + text.size() > limits_.maxPartBytes) break;
            sst_ += text;
            sstOffsets_.push_back(static_cast<uint32_t>(sst_.size()));
        }
    }

    Limits limits_;
    std::string stream_;
    std::vector<std::string> names_;
    std::vector<uint32_t> sheetStart_;
    bool date1904_ = false;
    std::vector<bool> xfIsDate_;
    std::string sst_;
    std::vector<uint32_t> sstOffsets_;
};


}  // namespace

namespace {

std::unique_ptr<WorkbookReader> OpenXlsStream(std::string stream, const Limits& limits) {
    auto reader = std::make_unique<XlsReader>(limits);
    if (!reader->Open(std::move(stream))) return nullptr;
    return reader;
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsFileBytes(std::string bytes, const Limits& limits) {
    if (bytes.size() > limits.maxFileBytes) return nullptr;
    if (!TakeCompoundStream(bytes, {u"Workbook", u"Book"}, limits.maxFileBytes)) return nullptr;
    return OpenXlsStream(std::move(bytes), limits);
}

std::unique_ptr<WorkbookReader> OpenXlsBytes(const std::string& bytes, const Limits& limits) {
    if (bytes.size() > limits.maxFileBytes) return nullptr;
    std::string stream;
    if (!ReadCompoundStream(bytes, {u"Workbook", u"Book"}, limits.maxFileBytes, stream)) return nullptr;
    return OpenXlsStream(std::move(stream), limits);
}

}  // namespace sheets
