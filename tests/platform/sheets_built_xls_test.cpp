// .xls workbooks built record by record, for what no writer at hand leaves in a file: strings
// whose continuation switches between 8-bit and 16-bit characters, chart and macro sheets beside
// the worksheets, encrypted and old-format workbooks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/test_support.h"
#include "platform/sheets/sheets.h"

namespace {

std::string Le16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// Characters as BIFF8 stores them, after their flags byte: 8-bit (Latin-1) or UTF-16LE.
std::string Narrow(const std::string& latin1) { return std::string(1, '\0') + latin1; }
std::string Wide(const std::u16string& text) {
    std::string out(1, '\1');
    for (char16_t c : text) out += Le16(c);
    return out;
}

// A workbook stream: the globals (BOF, sheets, SST, EOF) and one substream per sheet.
class Biff8 {
public:
    static std::string Record(uint16_t type, const std::string& data) {
        return Le16(type) + Le16(static_cast<uint32_t>(data.size())) + data;
    }
    static std::string Bof(uint16_t version, uint16_t kind) {
        return Record(0x0809, Le16(version) + Le16(kind) + std::string(12, '\0'));
    }
    static std::string Eof() { return Record(0x000A, ""); }

    // A sheet of the given BOUNDSHEET type (0 worksheet, 1 macro sheet, 2 chart) and
    // visibility, holding these records.
    void Sheet(const std::string& latin1Name, uint8_t type, uint8_t visibility, std::string cells) {
        sheets_.push_back({latin1Name, type, visibility, std::move(cells)});
    }
    // Records of the globals after the sheet list (SST, FILEPASS, ...).
    void Globals(std::string records) { globals_ += records; }

    std::string Stream(uint16_t version = 0x0600) const {
        // The BOUNDSHEET records hold where each sheet's BOF lies: sizes first.
        std::string list;
        for (const Entry& e : sheets_) list += BoundSheet(0, e);
        std::string head = Bof(version, 0x0005);
        size_t at = head.size() + list.size() + globals_.size() + Eof().size();
        list.clear();
        std::string bodies;
        for (const Entry& e : sheets_) {
            list += BoundSheet(static_cast<uint32_t>(at), e);
            const std::string body = Bof(version, e.type == 2 ? 0x0020 : 0x0010) + e.cells + Eof();
            bodies += body;
            at += body.size();
        }
        return head + list + globals_ + Eof() + bodies;
    }

private:
    struct Entry {
        std::string name;
        uint8_t type, visibility;
        std::string cells;
    };
    static std::string BoundSheet(uint32_t at, const Entry& e) {
        return Record(0x0085, Le32(at) + std::string(1, static_cast<char>(e.visibility)) +
                                  std::string(1, static_cast<char>(e.type)) +
                                  std::string(1, static_cast<char>(e.name.size())) +
                                  std::string(1, '\0') + e.name);
    }
    std::vector<Entry> sheets_;
    std::string globals_;
};

// A LABELSST cell.
std::string LabelSst(uint16_t row, uint16_t column, uint32_t index) {
    return Biff8::Record(0x00FD, Le16(row) + Le16(column) + Le16(15) + Le32(index));
}
// An RK cell holding a whole number.
std::string RkCell(uint16_t row, uint16_t column, int32_t value) {
    return Biff8::Record(0x027E, Le16(row) + Le16(column) + Le16(15) +
                                     Le32(static_cast<uint32_t>(value) << 2 | 0x02));
}

// An OLE2 compound file (512-byte sectors, one FAT sector) holding these streams, each padded
// past the mini-stream cutoff so that it lies in regular sectors.
std::string CompoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams) {
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    std::vector<uint32_t> fat = {0xFFFFFFFD, kEnd};  // the FAT itself, the directory
    std::string data, directory;
    auto entry = [](const std::u16string& name, uint8_t type, uint32_t child, uint32_t start,
                    uint32_t size) {
        std::string e = Wide(name).substr(1) + Le16(0);
        e.resize(64, '\0');
        e += Le16(static_cast<uint32_t>(name.size() + 1) * 2);
        e += std::string(1, static_cast<char>(type)) + std::string(1, '\1');  // black
        e += Le32(kFree) + Le32(kFree) + Le32(child);
        e.resize(0x74, '\0');
        return e + Le32(start) + Le32(size) + Le32(0);
    };
    directory = entry(u"Root Entry", 5, 1, kEnd, 0);
    for (size_t i = 0; i < streams.size(); ++i) {
        std::string bytes = streams[i].second;
        if (bytes.size() < 4096) bytes.resize(4096, '\0');
        bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
        const uint32_t first = static_cast<uint32_t>(fat.size());
        const uint32_t count = static_cast<uint32_t>(bytes.size() / 512);
        for (uint32_t s = 0; s < count; ++s) fat.push_back(s + 1 < count ? first + s + 1 : kEnd);
        std::string e =
            entry(streams[i].first, 2, kFree, first,
                  static_cast<uint32_t>(std::max<size_t>(streams[i].second.size(), 4096)));
        // Siblings in a chain to the right, so that every stream is reachable from the root.
        if (i + 1 < streams.size()) e.replace(0x48, 4, Le32(static_cast<uint32_t>(i + 2)));
        directory += e;
        data += bytes;
    }
    directory.resize(512, '\0');
    EXPECT_LE(fat.size(), 128u);
    std::string fatSector;
    for (uint32_t f : fat) fatSector += Le32(f);
    fatSector.resize(512, '\xFF');
    std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0');
    header += Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9) + Le16(6);
    header.resize(0x2C, '\0');
    header += Le32(1) + Le32(1) + Le32(0) + Le32(4096) + Le32(kEnd) + Le32(0) + Le32(kEnd) +
              Le32(0) + Le32(0);
    while (header.size() < 512) header += Le32(kFree);
    return header + fatSector + directory + data;
}

std::string Workbook(const std::string& stream) { return CompoundFile({{u"Workbook", stream}}); }

std::vector<std::string> SheetTexts(const std::string& file, size_t sheet, bool* ok = nullptr,
                                    const sheets::Limits& limits = {}) {
    std::vector<std::string> texts;
    auto book = sheets::OpenXlsBytes(file, limits);
    EXPECT_TRUE(book);
    if (!book) return texts;
    sheets::SheetTable t;
    const bool read = sheets::ReadSheetTable(*book, sheet, t);
    if (ok) *ok = read;
    for (uint32_t r = 0; r < t.Rows(); ++r) {
        for (uint32_t c = 0; c < t.Columns(); ++c) texts.emplace_back(t.Text(r, c));
    }
    return texts;
}

// Strings of the shared-string table that run on into a CONTINUE record: each continuation
// starts with a flags byte of its own, so a name begun in 8-bit characters may go on in 16-bit
// ones and the other way round (Excel and LibreOffice split mixed Latin and Chinese names so).
TEST(SheetsBuiltXls, StringsContinuedInTheOtherCharacterWidth) {
    // "Zhang 张伟": 6 narrow characters here, 2 wide ones in the CONTINUE record.
    // "李娜 Li": 3 wide characters here, 2 narrow ones in the next CONTINUE record.
    Biff8 book;
    book.Globals(Biff8::Record(0x00FC, Le32(2) + Le32(2) + Le16(8) + Narrow("Zhang ")) +
                 Biff8::Record(0x003C, Wide(u"张伟") + Le16(5) + Wide(u"李娜 ")) +
                 Biff8::Record(0x003C, Narrow("Li")));
    book.Sheet("Roster", 0, 0, LabelSst(0, 0, 0) + LabelSst(1, 0, 1));
    bool ok = false;
    EXPECT_EQ(SheetTexts(Workbook(book.Stream()), 0, &ok),
              (std::vector<std::string>{"Zhang 张伟", "李娜 Li"}));
    EXPECT_TRUE(ok);
}

// Only worksheets are listed, hidden ones included; chart sheets and macro sheets are not, and
// the sheets after them are still found by their own offsets.
TEST(SheetsBuiltXls, OnlyWorksheetsAreListed) {
    Biff8 book;
    book.Sheet("Class", 0, 0, RkCell(0, 0, 1));
    book.Sheet("Chart1", 2, 0, "");
    book.Sheet("Macro1", 1, 0, RkCell(0, 0, 9));
    book.Sheet("Hidden", 0, 1, RkCell(0, 0, 3));
    const std::string file = Workbook(book.Stream());
    auto reader = sheets::OpenXlsBytes(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->SheetNames(), (std::vector<std::string>{"Class", "Hidden"}));
    EXPECT_EQ(SheetTexts(file, 1), (std::vector<std::string>{"3.00000000"}));
}

// The cap on cells: a sheet of exactly that many cells reads whole, one more is cut there.
TEST(SheetsBuiltXls, CellCapReadsExactlyTheCap) {
    Biff8 book;
    std::string cells;
    for (uint16_t r = 0; r < 5; ++r) cells += RkCell(r, 0, r);
    book.Sheet("Five", 0, 0, cells);
    const std::string file = Workbook(book.Stream());
    struct Case {
        uint64_t cap;
        bool ok;
        size_t cells;
    };
    for (const Case& c : {Case{5, true, 5}, Case{4, false, 4}, Case{6, true, 5}}) {
        sheets::Limits limits;
        limits.maxCells = c.cap;
        bool ok = !c.ok;
        EXPECT_EQ(SheetTexts(file, 0, &ok, limits).size(), c.cells) << "cap " << c.cap;
        EXPECT_EQ(ok, c.ok) << "cap " << c.cap;
    }
}

// Workbooks the reader cannot read say why: an Excel 5.0/95 workbook stream, a password to open
// (an .xls's FILEPASS record, an .xlsx's encrypted package), or no workbook at all.
TEST(SheetsBuiltXls, UnreadableWorkbooksTellWhy) {
    Biff8 plain;
    plain.Sheet("Class", 0, 0, RkCell(0, 0, 1));
    Biff8 encrypted;
    encrypted.Globals(Biff8::Record(0x002F, Le16(1) + std::string(52, '\x11')));
    encrypted.Sheet("Class", 0, 0, RkCell(0, 0, 1));
    struct Case {
        const char* what;
        std::string file;
        sheets::OpenError why;
    };
    const Case cases[] = {
        {"BIFF8", Workbook(plain.Stream()), sheets::OpenError::None},
        {"BIFF5 in a Book stream", CompoundFile({{u"Book", plain.Stream(0x0500)}}),
         sheets::OpenError::OldFormat},
        {"FILEPASS", Workbook(encrypted.Stream()), sheets::OpenError::Encrypted},
        {"encrypted package",
         CompoundFile({{u"EncryptionInfo", std::string(200, '\1')},
                       {u"EncryptedPackage", std::string(5000, '\2')}}),
         sheets::OpenError::Encrypted},
        {"other compound file", CompoundFile({{u"WordDocument", std::string(5000, '\3')}}),
         sheets::OpenError::NotAWorkbook},
    };
    for (const Case& c : cases) {
        sheets::OpenError why = sheets::OpenError::NotAWorkbook;
        const bool opened = sheets::OpenXlsBytes(c.file, {}, &why) != nullptr;
        EXPECT_EQ(opened, c.why == sheets::OpenError::None) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

}  // namespace
