// .xls (BIFF8) workbooks: the workbook stream's records read here, every length checked
// against its record. (freexl 1.0.6 reads past a stack buffer on damaged files, and leaves
// formula results and boolean cells empty, so outside bytes do not go through it.)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/bytes/byte_reader.h"
#include "platform/sheets/readers.h"

namespace sheets {

namespace {

using bytes::ByteReader;

ByteReader Missing() {
    ByteReader r;
    r.Fail();
    return r;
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
    explicit PieceCursor(std::vector<ByteReader> pieces) : pieces_(std::move(pieces)) {}

    bool overrun = false;

    uint8_t U8() { return Ready() ? pieces_[piece_].U8() : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
    void Skip(uint64_t n) {
        while (n > 0 && Ready()) {
            ByteReader& piece = pieces_[piece_];
            const size_t step = static_cast<size_t>(std::min<uint64_t>(piece.remaining(), n));
            piece.Skip(step);
            n -= step;
        }
    }
    // `count` characters, UTF-16 code units when wide, Latin-1 bytes otherwise; UTF-8 out.
    std::string Chars(size_t count, bool wide) {
        std::string out;
        uint32_t pendingHigh = 0;
        while (count > 0) {
            if (piece_ >= pieces_.size() || pieces_[piece_].empty()) {
                // The characters go on in the next piece, after its own flags byte.
                if (piece_ + 1 >= pieces_.size()) {
                    overrun = true;
                    break;
                }
                ++piece_;
                if (pieces_[piece_].empty()) continue;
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
    bool AtEnd() const {
        return piece_ >= pieces_.size() ||
               (piece_ + 1 == pieces_.size() && pieces_[piece_].empty());
    }

private:
    static constexpr size_t kMaxTextBytes = 1 << 20;
    // Moves on to the next piece at the end of one (no flags byte outside characters).
    bool Ready() {
        while (piece_ < pieces_.size() && pieces_[piece_].empty()) ++piece_;
        if (piece_ >= pieces_.size()) {
            overrun = true;
            return false;
        }
        return true;
    }

    std::vector<ByteReader> pieces_;
    size_t piece_ = 0;
};

std::string ErrorText(uint8_t code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#ERROR";
    }
}

// The workbook stream's bytes: held whole in memory, or read from the file through the stream's
// sectors into a window that moves along as the records are read.
class StreamBytes {
public:
    explicit StreamBytes(std::string bytes) : size_(bytes.size()), window_(std::move(bytes)) {}
    StreamBytes(int fd, StreamSectors sectors)
        : fd_(fd), size_(sectors.size), sectors_(std::move(sectors)), windowPos_(UINT64_MAX) {
        struct stat st;
        if (fstat(fd_, &st) == 0) opened_ = st;
    }
    ~StreamBytes() {
        if (fd_ >= 0) close(fd_);
    }
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;

    uint64_t size() const { return size_; }

    // Bytes [pos, pos + n) of the stream, valid until the next call; a failed reader when they
    // are not all there (past the end, or the file can no longer be read).
    ByteReader Bytes(uint64_t pos, size_t n) {
        if (pos > size_ || n > size_ - pos) return Missing();
        if (fd_ < 0) return ByteReader(std::string_view(window_)).At(static_cast<size_t>(pos), n);
        if (windowPos_ == UINT64_MAX || pos < windowPos_ || pos + n > windowPos_ + window_.size()) {
            if (!Load(pos, n)) return Missing();
        }
        return ByteReader(std::string_view(window_)).At(static_cast<size_t>(pos - windowPos_), n);
    }

    // False when the file was changed since it was opened: its offsets no longer hold.
    bool Unchanged() const {
        if (fd_ < 0) return true;
        struct stat st;
        return fstat(fd_, &st) == 0 && st.st_size == opened_.st_size &&
               st.st_mtim.tv_sec == opened_.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec;
    }

private:
    static constexpr size_t kWindowBytes = 64 << 10;

    // Reads [pos, pos + max(n, the window's size)) into the window, sector run by sector run.
    bool Load(uint64_t pos, size_t n) {
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(std::max(n, kWindowBytes), size_ - pos));
        // A window grown for one long record chain does not stay that large.
        if (window_.capacity() > 4 * kWindowBytes && length <= kWindowBytes)
            std::string().swap(window_);
        windowPos_ = UINT64_MAX;
        window_.resize(length);
        const size_t sectorSize = sectors_.sectorSize;
        size_t done = 0;
        while (done < length) {
            const uint64_t at = pos + done;
            size_t index = static_cast<size_t>(at / sectorSize);
            const size_t inSector = static_cast<size_t>(at % sectorSize);
            if (index >= sectors_.offsets.size()) return false;
            // Sectors that follow one another in the file are read in one go.
            const uint64_t fileAt = sectors_.offsets[index] + inSector;
            size_t run = sectorSize - inSector;
            while (done + run < length && index + 1 < sectors_.offsets.size() &&
                   sectors_.offsets[index + 1] == sectors_.offsets[index] + sectorSize) {
                ++index;
                run += sectorSize;
            }
            run = std::min(run, length - done);
            if (!ReadAt(fileAt, window_.data() + done, run)) return false;
            done += run;
        }
        windowPos_ = pos;
        return true;
    }

    bool ReadAt(uint64_t at, char* out, size_t n) const {
        while (n > 0) {
            const ssize_t got = pread(fd_, out, n, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // an error, or the file got shorter
            out += got;
            at += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    int fd_ = -1;
    uint64_t size_ = 0;
    StreamSectors sectors_;
    std::string window_;  // the whole stream when in memory
    uint64_t windowPos_ = 0;
    struct stat opened_ {};
};

// One record of the workbook stream: its type, its data and where it starts and the next one
// starts. The data is valid until the stream is read again.
struct Record {
    uint16_t type = 0;
    ByteReader data;
    uint64_t start = 0, next = 0;
};

bool RecordAt(StreamBytes& stream, uint64_t pos, Record& r) {
    ByteReader head = stream.Bytes(pos, 4);
    const uint16_t type = head.Le16(), len = head.Le16();
    if (!head.ok()) return false;
    const ByteReader all = stream.Bytes(pos, 4 + size_t{len});
    if (!all.ok()) return false;
    r = Record{type, all.At(4, len), pos, pos + 4 + len};
    return true;
}

// A record's data and the CONTINUE records after it, valid until the stream is read again.
std::vector<ByteReader> WithContinues(StreamBytes& stream, const Record& first) {
    std::vector<uint64_t> ends{first.next};
    Record r;
    for (uint64_t pos = first.next; RecordAt(stream, pos, r) && r.type == 0x003C; pos = r.next)
        ends.push_back(r.next);
    const ByteReader all =
        stream.Bytes(first.start, static_cast<size_t>(ends.back() - first.start));
    std::vector<ByteReader> pieces;
    if (!all.ok()) return pieces;
    uint64_t from = first.start;
    for (uint64_t end : ends) {
        // Each piece less its record's 4-byte header.
        pieces.push_back(all.At(static_cast<size_t>(from - first.start + 4),
                                static_cast<size_t>(end - from - 4)));
        from = end;
    }
    return pieces;
}

// A double from its 8 little-endian bytes.
double DoubleOf(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, perhaps divided by 100.
double RkValue(uint32_t rk) {
    const double v = rk & 0x02 ? static_cast<double>(static_cast<int32_t>(rk) >> 2)
                               : DoubleOf(static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32);
    return rk & 0x01 ? v / 100.0 : v;
}

class XlsReader : public WorkbookReader {
public:
    explicit XlsReader(const Limits& limits) : limits_(limits) {}

    // The workbook globals: sheets, number formats, cell formats, the shared strings. False, with
    // the reason, when the stream is no BIFF8 workbook.
    bool Open(std::unique_ptr<StreamBytes> stream, OpenError& why) {
        stream_ = std::move(stream);
        Record r;
        why = OpenError::NotAWorkbook;
        if (!RecordAt(*stream_, 0, r)) return false;
        // BIFF8 only: a workbook BOF of version 0x0600. Excel 5.0/95 wrote 0x0500; BIFF2 to 4
        // have BOF records of their own.
        const uint16_t version = ByteReader(r.data).Le16();
        if (r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409 ||
            (r.type == 0x0809 && version < 0x0600 && version != 0)) {
            why = OpenError::OldFormat;
            return false;
        }
        if (r.type != 0x0809 || r.data.size() < 4 || version != 0x0600) return false;
        std::map<uint16_t, std::string> formats;
        std::vector<uint16_t> xfFormat;
        for (uint64_t pos = r.next; RecordAt(*stream_, pos, r); pos = r.next) {
            ByteReader d = r.data;
            if (r.type == 0x000A) break;  // EOF of the globals
            if (r.type == 0x002F) {       // FILEPASS: encrypted
                why = OpenError::Encrypted;
                return false;
            }
            if (r.type == 0x0022 && d.size() >= 2) date1904_ = d.Le16() != 0;
            if (r.type == 0x0085 && d.size() >= 8) {  // BOUNDSHEET
                const uint32_t start = d.Le32();
                d.Skip(1);  // visibility: hidden sheets are listed too
                if (d.U8() != 0 || names_.size() >= 65536) continue;  // worksheets only
                PieceCursor name({d.Sub(d.remaining())});
                std::string text = name.String(false, false);
                if (name.overrun || start >= stream_->size()) continue;
                sheetStart_.push_back(start);
                names_.push_back(std::move(text));
            }
            if (r.type == 0x041E && d.size() >= 5) {  // FORMAT
                const uint16_t id = d.Le16();
                PieceCursor code({d.Sub(d.remaining())});
                std::string text = code.String(true, false);
                if (!code.overrun && formats.size() < 65536) formats[id] = std::move(text);
            }
            if (r.type == 0x00E0 && d.size() >= 4 && xfFormat.size() < 65536) {  // XF
                d.Skip(2);
                xfFormat.push_back(d.Le16());
            }
            if (r.type == 0x00FC && d.size() >= 8) ReadSharedStrings(WithContinues(*stream_, r));
        }
        for (uint16_t f : xfFormat) {
            const auto it = formats.find(f);
            xfIsDate_.push_back(IsDateFormat(f, it == formats.end()
                                                    ? std::nullopt
                                                    : std::optional<std::string_view>(it->second)));
        }
        why = OpenError::None;
        return true;
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, CellSink& sink) override {
        if (index >= sheetStart_.size() || !stream_->Unchanged()) return false;
        // A first walk counts what the sheet holds, so that the sink can make room once.
        SizeCounter counter;
        Walk(index, counter);
        sink.Expect(counter.rows, counter.cells, counter.textBytes);
        return Walk(index, sink);
    }

private:
    // Counts cells and an upper bound of their texts' bytes.
    struct SizeCounter : CellSink {
        uint32_t rows = 0;
        uint64_t cells = 0, textBytes = 0;
        bool Cell(uint32_t row, uint32_t, const Value& value) override {
            rows = std::max(rows, row + 1);
            ++cells;
            switch (value.type) {
            case ValueType::Text:
                textBytes += value.text.size();
                break;
            case ValueType::Date:
                textBytes += 19;
                break;  // "%Y-%m-%d %H:%M:%S"
            case ValueType::Boolean:
                textBytes += 5;
                break;
            case ValueType::Number: {
                // "%.8f": the integer digits, a sign, the point and eight decimals.
                double magnitude = std::fabs(value.number);
                uint64_t digits = 1;
                while (magnitude >= 10 && digits < 320) {
                    magnitude /= 10;
                    ++digits;
                }
                textBytes += digits + 10;
                break;
            }
            default:
                break;
            }
            return true;
        }
    };

    bool Walk(size_t index, CellSink& sink) {
        Record r;
        if (!RecordAt(*stream_, sheetStart_[index], r) || r.type != 0x0809) return false;
        int depth = 1;  // charts inside a sheet come with a BOF and an EOF of their own
        uint64_t cells = 0;
        bool stopped = false, cut = false;
        // A formula whose text result comes in the STRING record after it.
        bool awaitingString = false;
        uint32_t stringRow = 0, stringColumn = 0;

        auto emit = [&](uint32_t row, uint32_t column, const Value& value) {
            if (value.type == ValueType::Empty) return;
            if (row >= limits_.maxRows || column >= limits_.maxColumns ||
                ++cells > limits_.maxCells) {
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

        uint64_t pos = r.next;
        while (!stopped && !cut && RecordAt(*stream_, pos, r)) {
            pos = r.next;
            ByteReader d = r.data;
            const uint16_t type = r.type;
            if (type == 0x0809) ++depth;
            if (type == 0x000A && --depth == 0) break;
            if (depth != 1) continue;
            if (awaitingString && type != 0x0207 && type != 0x003C && type != 0x04BC &&
                type != 0x0221 && type != 0x0236) {
                // Only CONTINUE and the shared, array and table formula records may stand between
                // a formula and its text.
                awaitingString = false;
            }
            if (d.size() < 6) continue;
            // Cell records start with the cell's row, column and cell format (XF).
            const uint32_t row = d.Le16(), column = d.Le16();
            const uint16_t xf = d.Le16();
            switch (type) {
            case 0x00FD:  // LABELSST
                if (d.Has(4)) {
                    const uint32_t i = d.Le32();
                    if (i + size_t{1} < sstOffsets_.size()) {
                        emit(row, column,
                             Value{ValueType::Text, 0,
                                   std::string_view(sst_).substr(
                                       sstOffsets_[i], sstOffsets_[i + 1] - sstOffsets_[i])});
                    }
                }
                break;
            case 0x0204:    // LABEL
            case 0x00D6: {  // RSTRING
                PieceCursor c(WithContinues(*stream_, r));
                c.Skip(6);
                const std::string text = c.String(true, false);
                emit(row, column, Value{ValueType::Text, 0, text});
                break;
            }
            case 0x0203:  // NUMBER
                if (d.Has(8)) number(row, column, xf, DoubleOf(d.Le64()));
                break;
            case 0x027E:  // RK
                if (d.Has(4)) number(row, column, xf, RkValue(d.Le32()));
                break;
            case 0x00BD: {  // MULRK: (xf, rk) pairs from the first column on, the last column after
                ByteReader pairs = r.data.At(4, r.data.size() - 6);
                for (uint32_t c = column; pairs.Has(6) && !stopped && !cut; ++c) {
                    const uint16_t cellXf = pairs.Le16();
                    number(row, c, cellXf, RkValue(pairs.Le32()));
                }
                break;
            }
            case 0x0205:  // BOOLERR: a value and whether it is an error code
                if (d.Has(2)) {
                    const uint8_t value = d.U8();
                    if (d.U8() == 0) {
                        emit(row, column, Value{ValueType::Boolean, value != 0 ? 1.0 : 0.0, {}});
                    } else {
                        const std::string code = ErrorText(value);
                        emit(row, column, Value{ValueType::Error, 0, code});
                    }
                }
                break;
            case 0x0006:  // FORMULA: its stored result, 8 bytes
                if (d.size() >= 20) {
                    // A number, or (marked by 0xFFFF in its last two bytes) a kind in its first
                    // byte and a boolean or an error code in its third.
                    const ByteReader result = d.Sub(8);
                    if (result.At(6, 2).Le16() != 0xFFFF) {
                        number(row, column, xf, DoubleOf(result.At(0, 8).Le64()));
                        break;
                    }
                    const uint8_t kind = result.At(0, 1).U8(), value = result.At(2, 1).U8();
                    if (kind == 0) {
                        awaitingString = true;
                        stringRow = row;
                        stringColumn = column;
                    } else if (kind == 1) {
                        emit(row, column, Value{ValueType::Boolean, value != 0 ? 1.0 : 0.0, {}});
                    } else if (kind == 2) {
                        const std::string code = ErrorText(value);
                        emit(row, column, Value{ValueType::Error, 0, code});
                    }
                }
                break;
            default:
                break;
            }
            if (type == 0x0207 &&
                awaitingString) {  // STRING: the formula's text (its data has no cell)
                awaitingString = false;
                PieceCursor c(WithContinues(*stream_, r));
                const std::string text = c.String(true, false);
                emit(stringRow, stringColumn, Value{ValueType::Text, 0, text});
            }
        }
        return !cut;
    }

    bool IsDateXf(uint16_t xf) const { return xf < xfIsDate_.size() && xfIsDate_[xf]; }

    void ReadSharedStrings(std::vector<ByteReader> pieces) {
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
    std::unique_ptr<StreamBytes> stream_;
    std::vector<std::string> names_;
    std::vector<uint32_t> sheetStart_;
    bool date1904_ = false;
    std::vector<bool> xfIsDate_;
    std::string sst_;
    std::vector<uint32_t> sstOffsets_;
};

}  // namespace

namespace {

std::unique_ptr<WorkbookReader> OpenXlsStream(std::unique_ptr<StreamBytes> stream,
                                              const Limits& limits, OpenError& why) {
    auto reader = std::make_unique<XlsReader>(limits);
    if (!reader->Open(std::move(stream), why)) return nullptr;
    return reader;
}

// A compound file without a workbook stream: an .xlsx saved with a password to open is one
// (its package encrypted in a stream of its own), anything else is no workbook.
OpenError WhyNoWorkbookStream(const std::string& bytes) {
    return CompoundFileHasStream(bytes, u"EncryptedPackage") ? OpenError::Encrypted
                                                             : OpenError::NotAWorkbook;
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsFileBytes(std::string bytes, const Limits& limits, int fd,
                                                 OpenError& why) {
    if (bytes.size() > limits.maxFileBytes) {
        if (fd >= 0) close(fd);
        why = OpenError::TooLarge;
        return nullptr;
    }
    if (fd >= 0) {
        StreamSectors sectors;
        const bool located =
            LocateCompoundStream(bytes, {u"Workbook", u"Book"}, limits.maxFileBytes, sectors);
        if (located) {
            std::string().swap(bytes);  // the file's bytes go before the sheets are read
            return OpenXlsStream(std::make_unique<StreamBytes>(fd, std::move(sectors)), limits,
                                 why);
        }
        close(fd);  // a stream in the mini stream is small: it is kept in memory
    }
    if (!TakeCompoundStream(bytes, {u"Workbook", u"Book"}, limits.maxFileBytes)) {
        why = WhyNoWorkbookStream(bytes);
        return nullptr;
    }
    return OpenXlsStream(std::make_unique<StreamBytes>(std::move(bytes)), limits, why);
}

std::unique_ptr<WorkbookReader> OpenXlsBytes(const std::string& bytes, const Limits& limits,
                                             OpenError* why) {
    OpenError reason = OpenError::None;
    auto book = OpenXlsFileBytes(bytes, limits, -1, reason);
    if (why) *why = reason;
    return book;
}

}  // namespace sheets
