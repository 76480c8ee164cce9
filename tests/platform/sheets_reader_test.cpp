// The workbook reader on fixtures from real writers, its text forms and its limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/sheets/sheets.h"

namespace {

std::string Fixture(const std::string& name) {
    return testsupport::Fixture("platform", "sheets/" + name);
}

std::string ReadAll(const std::string& path) {
    const auto bytes = testsupport::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

sheets::SheetTable Sheet(const std::string& file, size_t index, bool* ok = nullptr) {
    sheets::SheetTable table;
    auto book = sheets::OpenWorkbook(Fixture(file));
    EXPECT_TRUE(book) << file;
    if (!book) return table;
    const bool read = sheets::ReadSheetTable(*book, index, table);
    if (ok) *ok = read;
    return table;
}

// The same roster saved by three writers: LibreOffice (.xls with the formulas' stored results,
// and .xlsx) and openpyxl (.xlsx, formulas without results).
TEST(SheetsReader, SheetNamesInWorkbookOrderWithHiddenAndDollarNames) {
    for (const char* file : {"roster_lo.xls", "roster_lo.xlsx", "roster_openpyxl.xlsx"}) {
        auto book = sheets::OpenWorkbook(Fixture(file));
        ASSERT_TRUE(book) << file;
        EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"一班", "A$B", "空表", "隐藏"}))
            << file;
    }
    auto book = sheets::OpenWorkbook(Fixture("two_xlwt.xls"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"学生", "C"}));
}

TEST(SheetsReader, CellTextsOfEveryKind) {
    struct Case {
        const char* file;
        size_t sheet;
        uint32_t row, column;
        const char* text;
    };
    const Case cases[] = {
        // Chinese names, numbers, date and time, booleans, an empty cell, a formula's text.
        {"roster_lo.xls", 0, 0, 0, "张三"},
        {"roster_lo.xls", 0, 0, 1, "12.00000000"},
        {"roster_lo.xls", 0, 1, 1, "3.50000000"},
        {"roster_lo.xls", 0, 2, 1, "-7.00000000"},
        {"roster_lo.xls", 0, 0, 2, "2024-03-07 08:05:09"},
        {"roster_lo.xls", 0, 1, 2, "2023-12-31 00:00:00"},
        {"roster_lo.xls", 0, 2, 2, ""},
        {"roster_lo.xls", 0, 0, 3, "TRUE"},
        {"roster_lo.xls", 0, 1, 3, "FALSE"},
        {"roster_lo.xls", 0, 0, 4, "张三-12"},  // a shared formula, its text in a STRING record
        {"roster_lo.xls", 0, 2, 4, "王五--7"},
        {"roster_lo.xlsx", 0, 0, 0, "张三"},
        {"roster_lo.xlsx", 0, 0, 1, "12.00000000"},
        {"roster_lo.xlsx", 0, 0, 2, "2024-03-07 08:05:09"},
        {"roster_lo.xlsx", 0, 1, 3, "FALSE"},
        {"roster_lo.xlsx", 0, 1, 4, "李四-3.5"},
        {"roster_openpyxl.xlsx", 0, 0, 3, "TRUE"},
        {"roster_openpyxl.xlsx", 0, 0, 4, ""},  // a formula never calculated has no value
        {"roster_openpyxl.xlsx", 0, 0, 2, "2024-03-07 08:05:09"},
        // The sheet with gaps.
        {"roster_lo.xls", 1, 2, 2, "乙"},
        {"roster_lo.xlsx", 1, 4, 1, "42.00000000"},
        {"roster_openpyxl.xlsx", 1, 1, 1, ""},
        {"roster_lo.xlsx", 3, 0, 0, "secret"},
        // BIFF8 from xlwt: numbers, booleans, a date with time.
        {"two_xlwt.xls", 0, 0, 0, "孙八"},
        {"two_xlwt.xls", 0, 0, 1, "12.00000000"},
        {"two_xlwt.xls", 0, 0, 2, "TRUE"},
        {"two_xlwt.xls", 0, 1, 2, "FALSE"},
        {"two_xlwt.xls", 0, 1, 0, "2024-03-07 08:05:09"},
        // xlsxwriter: rich text runs joined, custom and elapsed-time formats, colour brackets,
        // an error, inline strings.
        {"rich_xlsxwriter.xlsx", 0, 0, 0, "赵六同学"},
        {"rich_xlsxwriter.xlsx", 0, 1, 0, "2024-03-07 00:00:00"},
        {"rich_xlsxwriter.xlsx", 0, 1, 1, "1899-12-30 08:30:00"},
        {"rich_xlsxwriter.xlsx", 0, 2, 0, "0.25000000"},
        {"rich_xlsxwriter.xlsx", 0, 2, 1, ""},
        {"rich_xlsxwriter.xlsx", 0, 3, 0, "FALSE"},
        {"inline_xlsxwriter.xlsx", 0, 0, 0, "钱七"},
        {"inline_xlsxwriter.xlsx", 0, 3, 2, "gap"},
        // Without references a cell follows the one before it, a row the row before it.
        {"noref.xlsx", 0, 0, 1, "inline"},
        {"noref.xlsx", 0, 1, 0, "gap"},
        // Gnumeric numbers its own .xls formats from 50 on, where built-in date formats sit:
        // the format's code decides, so 000000 and 0.0 stay numbers, yyyy-mm-dd and hh:mm
        // are dates, in both formats.
        {"roster_gnumeric.xls", 0, 0, 1, "学号"},
        {"roster_gnumeric.xls", 0, 1, 0, "张伟"},
        {"roster_gnumeric.xls", 0, 1, 1, "7.00000000"},
        {"roster_gnumeric.xls", 0, 1, 2, "95.50000000"},
        {"roster_gnumeric.xls", 0, 1, 3, "2024-03-07 00:00:00"},
        {"roster_gnumeric.xls", 0, 1, 4, "1899-12-30 07:30:00"},
        {"roster_gnumeric.xls", 0, 1, 5, "张伟-20230007"},
        {"roster_gnumeric.xls", 0, 3, 2, "100.00000000"},
        {"roster_gnumeric.xls", 0, 4, 1, "20230001.00000000"},
        {"roster_gnumeric.xls", 0, 4, 4, "1899-12-30 00:00:00"},
        {"roster_gnumeric.xls", 1, 0, 1, "3.00000000"},
        {"roster_gnumeric.xlsx", 0, 1, 1, "7.00000000"},
        {"roster_gnumeric.xlsx", 0, 1, 2, "95.50000000"},
        {"roster_gnumeric.xlsx", 0, 1, 3, "2024-03-07 00:00:00"},
        {"roster_gnumeric.xlsx", 0, 2, 4, "1899-12-30 12:00:00"},
        {"roster_gnumeric.xlsx", 0, 4, 5, "刘洋-202300020230001"},
    };
    for (const Case& c : cases) {
        const sheets::SheetTable t = Sheet(c.file, c.sheet);
        EXPECT_EQ(t.Text(c.row, c.column), c.text)
            << c.file << " sheet " << c.sheet << " (" << c.row << ", " << c.column << ")";
    }
}

TEST(SheetsReader, ExtentsReachTheLastCellWithAText) {
    struct Case {
        const char* file;
        size_t sheet;
        uint32_t rows, columns;
    };
    const Case cases[] = {
        {"roster_lo.xls", 0, 3, 5},  {"roster_lo.xlsx", 0, 3, 5}, {"roster_openpyxl.xlsx", 0, 3, 4},
        {"roster_lo.xls", 1, 5, 3},  {"roster_lo.xlsx", 2, 0, 0}, {"roster_lo.xls", 2, 0, 0},
        {"class_xlwt.xls", 0, 3, 2}, {"two_xlwt.xls", 1, 0, 0},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const sheets::SheetTable t = Sheet(c.file, c.sheet, &ok);
        EXPECT_TRUE(ok) << c.file;
        EXPECT_EQ(t.Rows(), c.rows) << c.file << " sheet " << c.sheet;
        EXPECT_EQ(t.Columns(), c.columns) << c.file << " sheet " << c.sheet;
    }
}

// 48 long names in a shared-string table of more than 8,224 bytes: a string that crosses into
// a CONTINUE record goes on there after that record's own flags byte.
TEST(SheetsReader, SharedStringsAcrossContinueRecords) {
    bool ok = false;
    const sheets::SheetTable t = Sheet("long_sst_xlwt.xls", 0, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(t.Rows(), 48u);
    std::string tail;
    for (int i = 0; i < 60; ++i) tail += "同学";
    for (uint32_t r = 0; r < 48; ++r) {
        char head[32];
        std::snprintf(head, sizeof head, "学生%02u号", r);
        ASSERT_EQ(t.Text(r, 0), head + tail) << r;
    }
}

TEST(SheetsReader, NotAWorkbookOpensNothing) {
    testsupport::ScratchDir dir("sheets");
    const std::string roster = ReadAll(Fixture("roster_lo.xls"));
    const std::string rosterX = ReadAll(Fixture("roster_lo.xlsx"));
    const std::vector<std::pair<std::string, std::string>> files = {
        {"text.xls", "name,number\n张三,12\n"},
        {"empty.xlsx", ""},
        {"cut.xls", roster.substr(0, 1500)},
        {"cut.xlsx", rosterX.substr(0, rosterX.size() / 2)},
        {"zip.xlsx", std::string("PK\x03\x04", 4) + std::string(100, '\0')},
    };
    for (const auto& [name, bytes] : files) {
        testsupport::WriteBytes(dir.path() + name,
                                std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(sheets::OpenWorkbook(dir.path() + name), nullptr) << name;
    }
    EXPECT_EQ(sheets::OpenWorkbook(dir.path() + "missing.xls"), nullptr);
    // The format is told by the content: an .xlsx named .xls still reads.
    testsupport::WriteBytes(dir.path() + "named.xls",
                            std::vector<uint8_t>(rosterX.begin(), rosterX.end()));
    auto book = sheets::OpenWorkbook(dir.path() + "named.xls");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->SheetNames().size(), 4u);
}

// A FIFO or a device named like a workbook is refused at once: opening must not wait for a
// writer or read without end.
TEST(SheetsReader, FifosAndDevicesAreRefusedWithoutWaiting) {
    testsupport::ScratchDir dir("sheets");
    const std::string fifo = dir.path() + "roster.xls";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.path() + "zero.xlsx";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    EXPECT_EQ(sheets::OpenWorkbook(fifo), nullptr);
    EXPECT_EQ(sheets::OpenWorkbook(zero), nullptr);
}

TEST(SheetsReader, LimitsCutTheSheetOrRefuseTheFile) {
    const std::string xls = ReadAll(Fixture("roster_lo.xls"));
    const std::string xlsx = ReadAll(Fixture("roster_lo.xlsx"));
    struct Case {
        const char* what;
        bool xlsFormat;
        sheets::Limits limits;
        bool opens;
        bool readOk;
        size_t cellsAtMost;
    };
    sheets::Limits fewCells, fewRows, fewColumns, smallParts, smallFile;
    fewCells.maxCells = 4;
    fewRows.maxRows = 2;
    fewColumns.maxColumns = 2;
    smallParts.maxPartBytes = 200;
    smallFile.maxFileBytes = 1000;
    const Case cases[] = {
        {"xlsx cells", false, fewCells, true, false, 4},
        {"xlsx rows", false, fewRows, true, false, 10},
        {"xlsx columns", false, fewColumns, true, false, 2},
        {"xlsx part size", false, smallParts, false, false, 0},
        {"xlsx file size", false, smallFile, false, false, 0},
        {"xls cells", true, fewCells, true, false, 4},
        {"xls rows", true, fewRows, true, false, 10},
        {"xls file size", true, smallFile, false, false, 0},
        {"xls columns", true, fewColumns, true, false, 2},
    };
    for (const Case& c : cases) {
        auto book = c.xlsFormat ? sheets::OpenXlsBytes(xls, c.limits)
                                : sheets::OpenXlsxBytes(xlsx, c.limits);
        ASSERT_EQ(book != nullptr, c.opens) << c.what;
        if (!book) continue;
        sheets::SheetTable t;
        EXPECT_EQ(sheets::ReadSheetTable(*book, 0, t), c.readOk) << c.what;
        EXPECT_LE(t.CellCount(), c.cellsAtMost) << c.what;
        EXPECT_LE(t.Rows(), c.limits.maxRows) << c.what;
        EXPECT_LE(t.Columns(), c.limits.maxColumns) << c.what;
    }
}

// The cap on cells per sheet: exactly that many read whole, one more is cut at the cap.
TEST(SheetsReader, CellCapReadsExactlyTheCap) {
    for (const char* file : {"roster_gnumeric.xls", "roster_gnumeric.xlsx"}) {
        const size_t all = Sheet(file, 0).CellCount();
        ASSERT_GT(all, 10u) << file;
        const std::string bytes = ReadAll(Fixture(file));
        for (const size_t cap : {all, all - 1}) {
            sheets::Limits limits;
            limits.maxCells = cap;
            auto book = file[std::string(file).size() - 1] == 'x'
                            ? sheets::OpenXlsxBytes(bytes, limits)
                            : sheets::OpenXlsBytes(bytes, limits);
            ASSERT_TRUE(book) << file;
            sheets::SheetTable t;
            EXPECT_EQ(sheets::ReadSheetTable(*book, 0, t), cap == all) << file << " cap " << cap;
            EXPECT_EQ(t.CellCount(), cap) << file << " cap " << cap;
        }
    }
}

// A file that does not open says why.
TEST(SheetsReader, WorkbooksThatDoNotOpenTellWhy) {
    testsupport::ScratchDir dir("sheets");
    auto write = [&](const std::string& name, const std::string& bytes) {
        testsupport::WriteBytes(dir.path() + name,
                                std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return dir.path() + name;
    };
    // Excel 4.0's bare BIFF4 records: a BOF of its own.
    const std::string biff4 = std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10);
    sheets::Limits small;
    small.maxFileBytes = 1000;
    struct Case {
        const char* what;
        std::string path;
        sheets::Limits limits;
        sheets::OpenError why;
    };
    const Case cases[] = {
        {"BIFF8", Fixture("roster_gnumeric.xls"), {}, sheets::OpenError::None},
        {"Excel 5.0/95", Fixture("roster_gnumeric95.xls"), {}, sheets::OpenError::OldFormat},
        {"Excel 4.0", write("old.xls", biff4), {}, sheets::OpenError::OldFormat},
        {"text", write("text.xls", "name,number\n"), {}, sheets::OpenError::NotAWorkbook},
        {"cut zip",
         write("cut.xlsx", ReadAll(Fixture("roster_gnumeric.xlsx")).substr(0, 300)),
         {},
         sheets::OpenError::NotAWorkbook},
        {"missing", dir.path() + "missing.xls", {}, sheets::OpenError::Unreadable},
        {"too large", Fixture("roster_gnumeric.xls"), small, sheets::OpenError::TooLarge},
    };
    for (const Case& c : cases) {
        sheets::OpenError why = sheets::OpenError::NotAWorkbook;
        const bool opened = sheets::OpenWorkbook(c.path, c.limits, &why) != nullptr;
        EXPECT_EQ(opened, c.why == sheets::OpenError::None) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// A sheet part of 8 MiB of blanks packs to a few KB: past the ratio it is not read.
TEST(SheetsReader, CompressionRatioLimitStopsAZipBomb) {
    const std::string original = ReadAll(Fixture("inline_xlsxwriter.xlsx"));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    ASSERT_TRUE(src);
    zip_source_keep(src);
    zip_t* out = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    ASSERT_TRUE(out);
    zip_source_t* in = zip_source_buffer_create(original.data(), original.size(), 0, &error);
    zip_t* orig = zip_open_from_source(in, ZIP_RDONLY, &error);
    ASSERT_TRUE(orig);
    std::vector<std::string> keep;  // the buffers must live until zip_close
    for (zip_int64_t i = 0; i < zip_get_num_entries(orig, 0); ++i) {
        const std::string name = zip_get_name(orig, static_cast<zip_uint64_t>(i), 0);
        std::string data;
        if (name == "xl/worksheets/sheet1.xml") {
            data = "<?xml version=\"1.0\"?><worksheet><sheetData>" + std::string(8u << 20, ' ') +
                   "<row r=\"1\"><c r=\"A1\" "
                   "t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>";
        } else {
            zip_file_t* f = zip_fopen_index(orig, static_cast<zip_uint64_t>(i), 0);
            char buf[4096];
            zip_int64_t n;
            while ((n = zip_fread(f, buf, sizeof buf)) > 0)
                data.append(buf, static_cast<size_t>(n));
            zip_fclose(f);
        }
        keep.push_back(std::move(data));
        zip_source_t* part = zip_source_buffer(out, keep.back().data(), keep.back().size(), 0);
        ASSERT_GE(zip_file_add(out, name.c_str(), part, ZIP_FL_OVERWRITE), 0);
    }
    zip_discard(orig);
    ASSERT_EQ(zip_close(out), 0);
    ASSERT_EQ(zip_source_open(src), 0);
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    std::string bomb(static_cast<size_t>(size), '\0');
    zip_source_read(src, bomb.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&error);
    ASSERT_LT(bomb.size(), 100000u);

    sheets::Limits strict;
    strict.maxRatio = 100;
    for (bool limited : {false, true}) {
        auto book = sheets::OpenXlsxBytes(bomb, limited ? strict : sheets::Limits{});
        ASSERT_TRUE(book);
        sheets::SheetTable t;
        EXPECT_EQ(sheets::ReadSheetTable(*book, 0, t), !limited);
        EXPECT_EQ(t.Text(0, 0), limited ? "" : "x");
    }
}

TEST(SheetsText, TextFormsOfValues) {
    using sheets::Value;
    using sheets::ValueType;
    struct Case {
        Value value;
        const char* text;
    };
    const Case cases[] = {
        {{ValueType::Empty, 0, {}}, ""},
        {{ValueType::Text, 0, "张三"}, "张三"},
        {{ValueType::Number, 12, {}}, "12.00000000"},
        {{ValueType::Number, -0.125, {}}, "-0.12500000"},
        {{ValueType::Number, 1.0 / 3, {}}, "0.33333333"},
        {{ValueType::Number, -0.0, {}}, "0.00000000"},  // xlsxwriter writes <v>-0</v>
        {{ValueType::Number, -1e-12, {}}, "0.00000000"},
        {{ValueType::Date, 45358.33690972222, {}}, "2024-03-07 08:05:09"},
        {{ValueType::Date, 0.5, {}}, "1899-12-30 12:00:00"},
        {{ValueType::Date, 2.999999999, {}}, "1900-01-02 00:00:00"},  // rounded to the second
        {{ValueType::Date, 1e12, {}}, "1000000000000.00000000"},      // past year 9999: a number
        {{ValueType::Boolean, 1, {}}, "TRUE"},
        {{ValueType::Boolean, 0, {}}, "FALSE"},
        {{ValueType::Error, 0, "#DIV/0!"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sheets::TextOf(c.value), c.text) << c.text;
}

TEST(SheetsText, DateFormatsAndDaySerials) {
    // Where the file defines a format's code the code alone decides; an id without one has
    // Excel's built-in meaning.
    struct Format {
        int id;
        std::optional<std::string_view> code;
        bool date;
    };
    const Format formats[] = {
        {14, std::nullopt, true},
        {22, std::nullopt, true},
        {31, std::nullopt, true},
        {57, std::nullopt, true},
        {0, std::nullopt, false},
        {2, std::nullopt, false},
        {164, std::nullopt, false},
        {50, "0.0", false},  // Gnumeric's own formats in an .xls
        {52, "000000", false},
        {51, "yyyy-mm-dd", true},
        {14, "0.00", false},
        {0, "General", false},
        {2, "0.00", false},
        {164, "yyyy\"年\"m\"月\"d\"日\"", true},
        {165, "[h]:mm", true},
        {166, "[Red]0.00", false},
        {167, "0.00\" days\"", false},
        {168, "\\d0", false},
        {169, "#,##0;[Red]-#,##0", false},
        {170, "hh:mm AM/PM", true},
        {171, "@", false},
        {172, "[$-804]yyyy/m/d", true},
        {173, "0.00E+00", false},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(sheets::IsDateFormat(f.id, f.code), f.date)
            << f.id << " " << f.code.value_or("(undefined)");
    }

    struct Serial {
        double serial;
        bool date1904;
        const char* text;
    };
    const Serial serials[] = {
        {1, false, "1900-01-01 00:00:00"},    {59, false, "1900-02-28 00:00:00"},
        {61, false, "1900-03-01 00:00:00"},   {45358, false, "2024-03-07 00:00:00"},
        {0, true, "1904-01-01 00:00:00"},     {43896, true, "2024-03-07 00:00:00"},
        {0.25, false, "1899-12-30 06:00:00"},
    };
    for (const Serial& s : serials) {
        std::string text;
        ASSERT_TRUE(sheets::FormatOleDate(sheets::OleDateOfSerial(s.serial, s.date1904), text));
        EXPECT_EQ(text, s.text) << s.serial;
    }
}

TEST(SheetsTable, CellsInAnyOrderLookedUpByRowAndColumn) {
    sheets::SheetTable t;
    t.Add(2, 1, "c");
    t.Add(0, 3, "a");
    t.Add(0, 0, "");  // not stored
    t.Add(2, 0, "b");
    t.Add(0, 3, "a2");  // the later of two at one place wins
    t.Finish();
    EXPECT_EQ(t.Rows(), 3u);
    EXPECT_EQ(t.Columns(), 4u);
    EXPECT_EQ(t.CellCount(), 3u);
    EXPECT_EQ(t.Text(0, 3), "a2");
    EXPECT_EQ(t.Text(2, 0), "b");
    EXPECT_EQ(t.Text(2, 1), "c");
    EXPECT_EQ(t.Text(1, 1), "");
    EXPECT_EQ(t.Text(9, 9), "");
    t.Clear();
    t.Finish();
    EXPECT_EQ(t.Rows(), 0u);
    EXPECT_EQ(t.Text(0, 0), "");
}

}  // namespace

namespace {

uint32_t Le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}
void SetLe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// The same compound file with the workbook stream's sectors laid out in reverse order (FAT and
// directory mended), as a file edited in place may leave them. Small files only: one FAT
// sector list in the header, 512-byte sectors, the stream's entry in the directory's first
// sector.
std::string WithWorkbookSectorsReversed(std::string b) {
    auto offset = [](uint32_t s) { return (size_t{s} + 1) * 512; };
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < Le32(b, 0x2C); ++i) fatSectors.push_back(Le32(b, 0x4C + 4 * i));
    auto fatAt = [&](uint32_t s) { return offset(fatSectors.at(s / 128)) + (s % 128) * 4; };
    const size_t dir = offset(Le32(b, 0x30));
    size_t entry = 0;
    for (size_t e = dir; e < dir + 512; e += 128) {
        if (b[e + 0x42] == 2 && b[e] == 'W') entry = e;
    }
    EXPECT_NE(entry, 0u);
    if (Le32(b, entry + 0x78) < 4096) return b;  // in the mini stream: read from memory
    std::vector<uint32_t> chain;
    for (uint32_t s = Le32(b, entry + 0x74); s < 0xFFFFFFFA; s = Le32(b, fatAt(s)))
        chain.push_back(s);
    std::vector<std::string> data;
    for (uint32_t s : chain) data.push_back(b.substr(offset(s), 512));
    const size_t n = chain.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t place = chain[n - 1 - i];
        b.replace(offset(place), 512, data[i]);
        SetLe32(b, fatAt(place), i + 1 < n ? chain[n - 2 - i] : 0xFFFFFFFE);
    }
    SetLe32(b, entry + 0x74, chain[n - 1]);
    return b;
}

std::vector<std::string> AllTexts(const sheets::SheetTable& t) {
    std::vector<std::string> texts;
    for (uint32_t r = 0; r < t.Rows(); ++r) {
        for (uint32_t c = 0; c < t.Columns(); ++c) texts.emplace_back(t.Text(r, c));
    }
    return texts;
}

}  // namespace

// An .xls opened from its file is read from the file sector by sector: every sheet must come out
// as from the bytes in memory, however the stream's sectors lie in the file.
TEST(SheetsReader, XlsFromTheFileReadsAsFromTheBytes) {
    testsupport::ScratchDir dir("sheets");
    for (const char* file :
         {"roster_lo.xls", "class_xlwt.xls", "two_xlwt.xls", "long_sst_xlwt.xls"}) {
        const std::string bytes = ReadAll(Fixture(file));
        for (const bool reversed : {false, true}) {
            const std::string laid = reversed ? WithWorkbookSectorsReversed(bytes) : bytes;
            const std::string path = dir.path() + file;
            testsupport::WriteBytes(path, std::vector<uint8_t>(laid.begin(), laid.end()));
            auto fromFile = sheets::OpenWorkbook(path);
            auto fromBytes = sheets::OpenXlsBytes(bytes);
            ASSERT_TRUE(fromFile && fromBytes) << file << (reversed ? " reversed" : "");
            ASSERT_EQ(fromFile->SheetNames(), fromBytes->SheetNames()) << file;
            for (size_t i = 0; i < fromBytes->SheetNames().size(); ++i) {
                sheets::SheetTable a, b;
                EXPECT_EQ(sheets::ReadSheetTable(*fromFile, i, a),
                          sheets::ReadSheetTable(*fromBytes, i, b));
                EXPECT_EQ(AllTexts(a), AllTexts(b))
                    << file << " sheet " << i << (reversed ? " reversed" : "");
                EXPECT_GT(a.CellCount() + i, 0u) << file;
            }
        }
    }
}

// A workbook rewritten while it is open no longer matches the places found when it was opened:
// its sheets read as unreadable, not as bytes from wherever they now lie.
TEST(SheetsReader, XlsChangedAfterOpeningReadsNothing) {
    testsupport::ScratchDir dir("sheets");
    const std::string path = dir.path() + "roster.xls";
    std::string bytes = ReadAll(Fixture("long_sst_xlwt.xls"));
    testsupport::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto book = sheets::OpenWorkbook(path);
    ASSERT_TRUE(book);
    // Overwritten in place, as some editors save (one that writes a new file and renames it
    // leaves the open file as it was, and that one reads on unchanged).
    std::reverse(bytes.begin() + 512, bytes.end());
    {
        std::fstream in(path, std::ios::in | std::ios::out | std::ios::binary);
        in.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    sheets::SheetTable t;
    EXPECT_FALSE(sheets::ReadSheetTable(*book, 0, t));
    EXPECT_EQ(t.CellCount(), 0u);
}
