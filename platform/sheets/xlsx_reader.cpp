// .xlsx workbooks: the zip parts through libzip, their XML through expat, one chunk at a time.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>

#include "platform/bytes/byte_reader.h"
#include "platform/sheets/readers.h"

namespace sheets {

namespace {

// Counted in bytes. AppendCapped drops what goes beyond it, so a huge value is shortened and does
// not fail the part.
constexpr size_t kMaxValueBytes = 1 << 20;  // one cell's or string's text

// The parsers are created without namespace handling, so names arrive as written in the file:
// "x:row" and "row" both give "row". The result points into expat's own name and must not be kept
// after the callback.
std::string_view LocalName(const XML_Char* name) {
    std::string_view n(name);
    const size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The attribute with this local name ("r:id" matches "id" only when withPrefix).
const char* Attribute(const XML_Char** atts, std::string_view local, bool withPrefix = false) {
    // expat passes names and values in turn, ended by a null name, hence the step of two.
    for (int i = 0; atts[i]; i += 2) {
        std::string_view n(atts[i]);
        const size_t colon = n.rfind(':');
        // Having a prefix must agree with withPrefix in both directions, so a plain "id" is not
        // taken for "r:id". The prefix itself is not compared, as a file may choose another one.
        if ((colon != std::string_view::npos) != withPrefix) continue;
        if ((colon == std::string_view::npos ? n : n.substr(colon + 1)) == local)
            return atts[i + 1];
    }
    return nullptr;
}

// The whole text must be digits: "12" gives 12, while "", "-1", " 12", "12a" and a number too
// large for 64 bits give false. After "12a" `out` already holds 12, so callers must not use it
// when the result is false.
bool ParseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Reads with a point as the decimal sign in any locale. Spaces, tabs and newlines around the
// number are dropped, but anything else left over, or a value out of range such as "1e999", gives
// false.
bool ParseDouble(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    if (text.empty()) return false;
    // from_chars takes a leading minus but no plus.
    if (text.front() == '+') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "B12" into column 1 and row 11; false when it is no cell reference.
bool ParseCellRef(std::string_view ref, uint32_t& row, uint32_t& column) {
    bytes::ByteReader r(ref);
    uint64_t c = 0;
    size_t letters = 0;
    // Letters are digits in base 26 with A as 1 and no zero: "AB" is 1 * 26 + 2 = 28, so column
    // 27. Four letters at most keep the value far inside 32 bits; a fifth is left for the row
    // number, which then fails to parse.
    for (; letters < 4 && r.Has(1); ++letters) {
        const uint8_t ch = r.At(r.offset(), 1).U8();  // the next byte, not yet taken
        if (ch < 'A' || ch > 'Z') break;
        c = c * 26 + static_cast<uint64_t>(ch - 'A' + 1);
        r.Skip(1);
    }
    if (letters == 0 || c == 0) return false;
    uint64_t rowNumber = 0;
    // Rows count from 1 in the file, so 0 is refused before the subtraction below could wrap. The
    // upper bound keeps the result inside 32 bits.
    if (!ParseUnsigned(r.RestText(), rowNumber) || rowNumber == 0 || rowNumber > (1u << 31))
        return false;
    row = static_cast<uint32_t>(rowNumber - 1);
    column = static_cast<uint32_t>(c - 1);
    return true;
}

// Folder part of a part name, with "/" at the end ("" at the top).
std::string FolderOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target resolved against the folder of its source part.
std::string ResolveTarget(const std::string& folder, const std::string& target) {
    // A leading "/" means the target counts from the top of the package. With folder "xl/",
    // "worksheets/a.xml" becomes "xl/worksheets/a.xml", while "/xl/a.xml" becomes "xl/a.xml". The
    // result has no leading slash, as zip entry names have none.
    std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    size_t start = 0;
    // The last piece ends at joined.size(), which sets start one past it and ends the loop.
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
            // A ".." at the top is dropped, so a target cannot climb above the package:
            // "xl/../../a.xml" gives "a.xml".
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// An expat parser that calls the handler's members; a DOCTYPE stops it (no entities at all).
class XmlPart {
public:
    using Start = std::function<void(std::string_view, const XML_Char**)>;
    using End = std::function<void(std::string_view)>;
    using Text = std::function<void(const char*, int)>;

    // start and end must be callable, as they are called unchecked; text may be null. Callers here
    // capture locals by reference, so those must live as long as the parsing goes on.
    XmlPart(Start start, End end, Text text)
        : start_(std::move(start)), end_(std::move(end)), text_(std::move(text)) {
        // Null leaves the encoding to the document itself.
        parser_ = XML_ParserCreate(nullptr);
        // expat hands this pointer back to the static callbacks, so the object must stay at one
        // address.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlPart::OnStart, &XmlPart::OnEnd);
        // Without a text function no callback is set, so OnText never meets an empty text_.
        if (text_) XML_SetCharacterDataHandler(parser_, &XmlPart::OnText);
        XML_SetStartDoctypeDeclHandler(parser_, &XmlPart::OnDoctype);
    }
    ~XmlPart() { XML_ParserFree(parser_); }
    // A copy would free the same parser twice, and the callbacks would still reach the first
    // object.
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // Room for the next `size` bytes inside the parser, to be read straight into it and then
    // parsed by Parse(); null after Stop() or when no room can be had.
    char* Buffer(int size) {
        return stopped_ ? nullptr : static_cast<char*>(XML_GetBuffer(parser_, size));
    }
    // Parses the `size` bytes just put into Buffer(); false on malformed XML or after Stop().
    bool Parse(int size, bool final) {
        if (stopped_) return false;
        return XML_ParseBuffer(parser_, size, final ? 1 : 0) == XML_STATUS_OK && !stopped_;
    }
    void Stop() {
        if (stopped_) return;
        stopped_ = true;
        // XML_FALSE makes the stop final: the parser cannot be resumed, and the XML_ParseBuffer
        // call now running reports an error. expat may still deliver a callback or two, for
        // example the end of an empty element, which is why the callbacks below test stopped_
        // first.
        XML_StopParser(parser_, XML_FALSE);
    }
    bool Stopped() const { return stopped_; }

private:
    static void OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
        auto* p = static_cast<XmlPart*>(self);
        if (!p->stopped_) p->start_(LocalName(name), atts);
    }
    static void OnEnd(void* self, const XML_Char* name) {
        auto* p = static_cast<XmlPart*>(self);
        if (!p->stopped_) p->end_(LocalName(name));
    }
    static void OnText(void* self, const XML_Char* s, int len) {
        auto* p = static_cast<XmlPart*>(self);
        if (!p->stopped_) p->text_(s, len);
    }
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        // This comes before the declarations inside the DOCTYPE are read, so no entity gets
        // defined.
        static_cast<XmlPart*>(self)->Stop();
    }

    XML_Parser parser_;
    Start start_;
    End end_;
    Text text_;
    bool stopped_ = false;
};

void AppendCapped(std::string& to, const char* s, int len) {
    // The inner min keeps the unsigned subtraction from wrapping if `to` is already over the cap.
    // expat may split one text into several calls, so the room is worked out anew each time.
    const size_t room = kMaxValueBytes - std::min(kMaxValueBytes, to.size());
    to.append(s, std::min(room, static_cast<size_t>(len)));
}

// OpenFromSource must succeed before a sheet is read: it fills the sheet names and the part names
// the other methods use. Styles and shared strings wait for the first ReadSheet, so listing the
// sheets alone does not pay for them.
class XlsxReader : public WorkbookReader {
public:
    XlsxReader(const Limits& limits) : limits_(limits) {}
    ~XlsxReader() override {
        // Closes the archive without writing. This runs before the members are destroyed, so
        // bytes_, which the zip source reads from, is still there.
        if (zip_) zip_discard(zip_);
    }

    bool OpenFromSource(zip_source_t* source) {
        zip_error_t error;
        zip_error_init(&error);
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!zip_) {
            // libzip takes over the source only when the open succeeds; on failure it still
            // belongs to the caller and is freed here.
            zip_source_free(source);
            return false;
        }
        return ReadWorkbook();
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, CellSink& sink) override {
        if (index >= parts_.size()) return false;
        if (!stylesRead_) {
            // Set before reading, so a missing or broken part is tried once and not again for each
            // sheet. Its failure does not fail the sheet.
            stylesRead_ = true;
            ReadStyles();
        }
        if (!sharedRead_) {
            sharedRead_ = true;
            ReadSharedStrings();
        }
        return ReadCells(parts_[index], sink);
    }

private:
    // Streams one part through the parser, within the size and ratio limits.
    bool StreamPart(const std::string& name, XmlPart& xml) {
        // Upper and lower case are treated alike, as relationships and zip entries may differ in
        // case.
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return false;
        // A cheap refusal before anything is inflated. The valid bits tell which fields libzip
        // filled in; an unknown size is left to the count in the loop.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > limits_.maxPartBytes) return false;
        // Parts up to 1 MiB pass whatever their ratio. Above that, 50 MiB packed into 100 KiB is a
        // ratio of 512 and is refused if maxRatio is lower. The max avoids dividing by a packed
        // size of zero.
        if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) && st.size > (1u << 20) &&
            st.size / std::max<zip_uint64_t>(st.comp_size, 1) > limits_.maxRatio) {
            return false;
        }
        zip_file_t* f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!f) return false;
        constexpr int kChunk = 1 << 16;
        uint64_t total = 0;
        bool ok = true;
        for (;;) {
            // Inflated straight into the parser's own buffer.
            char* chunk = xml.Buffer(kChunk);
            if (!chunk) {
                ok = false;
                break;
            }
            const zip_int64_t n = zip_fread(f, chunk, kChunk);
            if (n < 0) {
                ok = false;
                break;
            }
            total += static_cast<uint64_t>(n);
            // The sizes in the zip directory are not trusted: count what comes out.
            if (total > limits_.maxPartBytes) {
                ok = false;
                break;
            }
            // The read of zero bytes is passed on too, as the final call: that is how expat
            // notices a document that ends with elements still open.
            if (!xml.Parse(static_cast<int>(n), n == 0)) {
                ok = false;
                break;
            }
            if (n == 0) break;
        }
        // Each way out of the loop is a break, so the entry is closed on failure as well.
        zip_fclose(f);
        return ok;
    }

    // Relationships of a part: Id -> (Type, resolved Target).
    std::map<std::string, std::pair<std::string, std::string>> Relationships(
        const std::string& part) {
        std::map<std::string, std::pair<std::string, std::string>> rels;
        const std::string folder = FolderOf(part);
        // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels"; for "", the package itself,
        // it is "_rels/.rels".
        const std::string relsName = folder + "_rels/" + part.substr(folder.size()) + ".rels";
        XmlPart xml(
            [&](std::string_view name, const XML_Char** atts) {
                if (name != "Relationship") return;
                const char* id = Attribute(atts, "Id");
                const char* type = Attribute(atts, "Type");
                const char* target = Attribute(atts, "Target");
                const char* mode = Attribute(atts, "TargetMode");
                // An external target lies outside the zip, so it is no part name.
                if (!id || !type || !target || (mode && std::strcmp(mode, "External") == 0)) return;
                // If an Id occurs twice, the later one wins. The cap bounds the memory a file can
                // claim.
                if (rels.size() < 100000) rels[id] = {type, ResolveTarget(folder, target)};
            },
            [](std::string_view) {}, nullptr);
        // The result is ignored: a part without relationships gives an empty map, and a broken
        // list gives the entries read before the break.
        StreamPart(relsName, xml);
        return rels;
    }

    // Relationship types are compared by their ending because the strict and transitional forms of
    // the format begin with different URIs. The slash in the tails makes the whole last word
    // match.
    static bool EndsWith(const std::string& s, std::string_view tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    bool ReadWorkbook() {
        // The main part: by the package's relationships, else the usual name.
        std::string main = "xl/workbook.xml";
        for (const auto& [id, rel] : Relationships("")) {
            if (EndsWith(rel.first, "/officeDocument")) main = rel.second;
        }
        // Targets are resolved against the main part's folder, so this has to follow the search
        // for the main part.
        const auto rels = Relationships(main);
        for (const auto& [id, rel] : rels) {
            if (EndsWith(rel.first, "/sharedStrings")) sharedPart_ = rel.second;
            if (EndsWith(rel.first, "/styles")) stylesPart_ = rel.second;
        }
        bool inSheets = false;
        XmlPart xml(
            [&](std::string_view name, const XML_Char** atts) {
                if (name == "workbookPr") {
                    const char* d = Attribute(atts, "date1904");
                    date1904_ = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
                } else if (name == "sheets") {
                    inSheets = true;
                } else if (name == "sheet" && inSheets) {
                    const char* sheetName = Attribute(atts, "name");
                    const char* id = Attribute(atts, "id", true);
                    if (!sheetName || !id) return;
                    const auto it = rels.find(id);
                    // Chart sheets and other kinds have another relationship type and are left out
                    // of the list.
                    if (it == rels.end() || !EndsWith(it->second.first, "/worksheet")) return;
                    if (names_.size() >= 65536) return;
                    // names_ and parts_ grow together, so one index serves both, and ReadSheet's
                    // check against parts_ covers the names too.
                    names_.push_back(sheetName);
                    parts_.push_back(it->second.second);
                }
            },
            [&](std::string_view name) {
                if (name == "sheets") inSheets = false;
            },
            nullptr);
        // A workbook part that breaks off after some sheets were listed still opens with those.
        return StreamPart(main, xml) || !names_.empty();
    }

    void ReadStyles() {
        if (stylesPart_.empty()) return;
        std::map<int, std::string> formats;
        bool inCellXfs = false;
        XmlPart xml(
            [&](std::string_view name, const XML_Char** atts) {
                uint64_t id = 0;
                if (name == "numFmt") {
                    const char* fid = Attribute(atts, "numFmtId");
                    const char* code = Attribute(atts, "formatCode");
                    if (fid && code && ParseUnsigned(fid, id) && id < 100000 &&
                        formats.size() < 100000) {
                        // Formats defined by the file come before cellXfs in a styles part, so
                        // they are known by the time the xf elements look them up.
                        formats[static_cast<int>(id)] = code;
                    }
                } else if (name == "cellXfs") {
                    inCellXfs = true;
                } else if (name == "xf" && inCellXfs && xfIsDate_.size() < 1000000) {
                    const char* fid = Attribute(atts, "numFmtId");
                    // The reset is needed because a failed parse may leave leading digits in id.
                    if (!fid || !ParseUnsigned(fid, id) || id >= 100000) id = 0;
                    const auto f = formats.find(static_cast<int>(id));
                    // One entry is added for each xf, even one without a usable format id, because
                    // a cell's "s" attribute is a position in this list. An id the file does not
                    // define is passed with nullopt, leaving the decision to the id alone.
                    xfIsDate_.push_back(IsDateFormat(
                        static_cast<int>(id), f == formats.end()
                                                  ? std::nullopt
                                                  : std::optional<std::string_view>(f->second)));
                }
            },
            [&](std::string_view name) {
                if (name == "cellXfs") inCellXfs = false;
            },
            nullptr);
        StreamPart(stylesPart_, xml);
    }

    void ReadSharedStrings() {
        if (sharedPart_.empty()) return;
        int depthInSi = 0;
        bool inT = false;
        int inPhonetic = 0;
        std::string current;
        // The handlers are built before xml exists, so they reach it through this pointer, set
        // before streaming starts.
        XmlPart* self = nullptr;
        XmlPart xml(
            [&](std::string_view name, const XML_Char**) {
                if (name == "si") {
                    depthInSi = 1;
                    current.clear();
                } else if (depthInSi) {
                    // Phonetic runs hold reading aids in t elements of their own; counting them
                    // keeps that text out of the string.
                    if (name == "rPh" || name == "phoneticPr") ++inPhonetic;
                    if (name == "t") inT = true;
                }
            },
            [&](std::string_view name) {
                if (name == "si" && depthInSi) {
                    depthInSi = 0;
                    // Past a limit the strings read so far remain. Cells pointing to later ones
                    // find no entry and are skipped as empty.
                    if (sharedEnds_.size() >= limits_.maxSharedStrings ||
                        sharedText_.size() + current.size() > limits_.maxPartBytes) {
                        self->Stop();
                        return;
                    }
                    sharedText_ += current;
                    // Pushed for an empty string too, or all later indexes would shift. "ab", "",
                    // "c" give the text "abc" and the ends 2, 2, 3, so string 1 runs from 2 to 2.
                    sharedEnds_.push_back(static_cast<uint32_t>(sharedText_.size()));
                } else if (name == "t") {
                    inT = false;
                } else if (name == "rPh" || name == "phoneticPr") {
                    if (inPhonetic) --inPhonetic;
                }
            },
            [&](const char* s, int len) {
                // A string may consist of several formatted runs, each with its own t; they are
                // joined in order.
                if (depthInSi && inT && !inPhonetic) AppendCapped(current, s, len);
            });
        self = &xml;
        StreamPart(sharedPart_, xml);
    }

    bool ReadCells(const std::string& part, CellSink& sink) {
        bool inSheetData = false, inCell = false, inV = false, inIs = false, inT = false;
        int inPhonetic = 0;
        // Signed and starting at -1, so that adding 1 for a row or cell without a reference gives
        // 0 first.
        int64_t row = -1, column = -1;
        std::string type, v, inline_;
        int64_t style = 0;
        uint64_t cells = 0;
        // Tells a stop at a limit, which makes the read fail, from one wanted by the sink.
        bool cut = false;
        XmlPart* self = nullptr;

        // Runs at the end of each cell, when its type, style and text are complete. A value that
        // does not parse leaves the type Empty and the cell is not reported.
        auto emit = [&]() {
            Value value;
            if (type == "s") {
                uint64_t i = 0;
                if (ParseUnsigned(v, i) && i < sharedEnds_.size()) {
                    // A string begins where the one before it ends; the first has none before it
                    // and begins at 0.
                    const uint32_t begin = i == 0 ? 0 : sharedEnds_[i - 1];
                    value.type = ValueType::Text;
                    value.text =
                        std::string_view(sharedText_).substr(begin, sharedEnds_[i] - begin);
                }
            } else if (type == "str") {
                value.type = ValueType::Text;
                value.text = v;
            } else if (type == "inlineStr") {
                value.type = ValueType::Text;
                value.text = inline_;
            } else if (type == "b") {
                double d = 0;
                if (ParseDouble(v, d)) {
                    value.type = ValueType::Boolean;
                    value.number = d != 0 ? 1 : 0;
                }
            } else if (type == "e") {
                value.type = ValueType::Error;
                value.text = v;
            } else if (type == "d") {
                if (OleDateOfIso(v, value.number)) value.type = ValueType::Date;
            } else if (ParseDouble(v, value.number)) {
                // A style beyond the table, as when the styles could not be read, makes the cell a
                // plain number.
                const bool date = style >= 0 && static_cast<size_t>(style) < xfIsDate_.size() &&
                                  xfIsDate_[static_cast<size_t>(style)];
                value.type = date ? ValueType::Date : ValueType::Number;
                if (date) value.number = OleDateOfSerial(value.number, date1904_);
            }
            // Empty text counts as no cell, so it neither reaches the sink nor uses up maxCells.
            if (value.type == ValueType::Text && value.text.empty()) value.type = ValueType::Empty;
            if (value.type == ValueType::Empty) return;
            // With maxCells at 3, three cells reach the sink and the fourth stops the read.
            if (++cells > limits_.maxCells) {
                cut = true;
                self->Stop();
                return;
            }
            if (!sink.Cell(static_cast<uint32_t>(row), static_cast<uint32_t>(column), value)) {
                self->Stop();
            }
        };

        XmlPart xml(
            [&](std::string_view name, const XML_Char** atts) {
                if (name == "sheetData") {
                    inSheetData = true;
                } else if (!inSheetData) {
                    return;
                } else if (name == "row") {
                    uint64_t r = 0;
                    const char* ra = Attribute(atts, "r");
                    // r="5" gives row 4; a missing or bad number means the row after the last one.
                    row = ra && ParseUnsigned(ra, r) && r > 0 && r <= (1u << 31)
                              ? static_cast<int64_t>(r - 1)
                              : row + 1;
                    column = -1;
                    if (row >= static_cast<int64_t>(limits_.maxRows)) {
                        cut = true;
                        self->Stop();
                    }
                } else if (name == "c") {
                    inCell = true;
                    uint32_t r = 0, c = 0;
                    // The cell's reference, type and style, in one pass over its attributes.
                    const char *ref = nullptr, *t = nullptr, *s = nullptr;
                    for (int i = 0; atts[i]; i += 2) {
                        const char* n = atts[i];
                        // This also skips prefixed names, as they are longer than one letter.
                        if (n[0] == '\0' || n[1] != '\0') continue;  // one-letter names only
                        if (n[0] == 'r') ref = atts[i + 1];
                        if (n[0] == 't') t = atts[i + 1];
                        if (n[0] == 's') s = atts[i + 1];
                    }
                    if (ref && ParseCellRef(ref, r, c)) {
                        // The cell's own reference overrides the row element, and later cells
                        // without one count on from it: after "C1", the next is column 3.
                        row = r;
                        column = c;
                    } else {
                        column += 1;
                        if (row < 0) row = 0;
                    }
                    type = t ? t : "";
                    uint64_t si = 0;
                    // A missing or bad style falls back to 0, the first entry of cellXfs.
                    style =
                        s && ParseUnsigned(s, si) && si < (1u << 30) ? static_cast<int64_t>(si) : 0;
                    // Both are reused from cell to cell; without clearing, a cell without a value
                    // would repeat the one before.
                    v.clear();
                    inline_.clear();
                    // Checked here as well as at the row, since a cell reference can move the row.
                    // Cells already sent stay with the sink.
                    if (row >= static_cast<int64_t>(limits_.maxRows) ||
                        column >= static_cast<int64_t>(limits_.maxColumns)) {
                        cut = true;
                        self->Stop();
                    }
                } else if (inCell) {
                    if (name == "v")
                        inV = true;
                    else if (name == "is")
                        inIs = true;
                    else if (inIs && (name == "rPh" || name == "phoneticPr"))
                        ++inPhonetic;
                    else if (inIs && name == "t")
                        inT = true;
                }
            },
            [&](std::string_view name) {
                if (name == "sheetData") {
                    inSheetData = false;
                } else if (name == "c" && inCell) {
                    // All flags are reset together, so nothing carries over into the next cell.
                    inCell = inV = inIs = inT = false;
                    inPhonetic = 0;
                    emit();
                } else if (name == "v") {
                    inV = false;
                } else if (name == "is") {
                    inIs = false;
                } else if (name == "t") {
                    inT = false;
                } else if ((name == "rPh" || name == "phoneticPr") && inPhonetic) {
                    --inPhonetic;
                }
            },
            [&](const char* s, int len) {
                // Skips the white space between elements and the text outside cells.
                if (!inCell) return;
                if (inV)
                    AppendCapped(v, s, len);
                else if (inIs && inT && !inPhonetic)
                    AppendCapped(inline_, s, len);
            });
        self = &xml;
        // StreamPart returns false for bad XML and for a stop alike, so its result has to be
        // weighed together with cut and Stopped().
        const bool streamed = StreamPart(part, xml);
        // A stop asked for by the sink is not a failure.
        return !cut && (streamed || (xml.Stopped() && !cut));
    }

    Limits limits_;
    zip_t* zip_ = nullptr;
    std::string bytes_;  // the workbook in memory, when opened from bytes
    std::vector<std::string> names_, parts_;
    std::string sharedPart_, stylesPart_;
    bool date1904_ = false;
    bool stylesRead_ = false, sharedRead_ = false;
    // Indexed by a cell's style number.
    std::vector<bool> xfIsDate_;
    std::string sharedText_;
    // Sorted upwards, one entry per string, which saves a separate allocation for each string.
    std::vector<uint32_t> sharedEnds_;  // where each shared string ends in sharedText_

public:
    // To be filled before the zip source is created and left unchanged afterwards, as the source
    // keeps a pointer into it.
    std::string& Bytes() { return bytes_; }
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsxBytes(std::string bytes, const Limits& limits,
                                              OpenError* why) {
    // The reason is set before each step that may fail, so an early return leaves the right one
    // behind. `why` may be null.
    if (why) *why = OpenError::TooLarge;
    if (bytes.size() > limits.maxFileBytes) return nullptr;
    if (why) *why = OpenError::NotAWorkbook;
    auto reader = std::make_unique<XlsxReader>(limits);
    // Moved first, and the pointer taken from the reader's own string: a short string lies inside
    // the object, so a pointer into the parameter would not survive the move.
    reader->Bytes() = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data, which stays with the reader.
    zip_source_t* source =
        zip_source_buffer_create(reader->Bytes().data(), reader->Bytes().size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return nullptr;
    if (!reader->OpenFromSource(source)) return nullptr;
    if (why) *why = OpenError::None;
    return reader;
}

}  // namespace sheets
