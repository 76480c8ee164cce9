#include "platform/profile/profile.h"

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A settings file is a few KB; anything larger than this is not a settings file of ours.
constexpr uint64_t kMaxProfileBytes = 4u << 20;

bool IsProfileBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
    return s;
}

// An INI file as lines. Each line keeps its original bytes and its own line end, so a line
// the program does not change is written back byte for byte; `text` is its UTF-8 reading.
struct IniLine {
    std::string text;  // UTF-8, without the line end
    std::string raw;   // the bytes as read, without the line end
    std::string end;   // "\n", "\r\n", or "" for a last line without one
    bool changed = false;
};

struct IniText {
    std::vector<IniLine> lines;
    std::string lineEnd = "\n";  // for new lines: the first line's style
    bool bom = false;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // a key's value, trimmed
};

ParsedLine ParseLine(std::string_view line) {
    ParsedLine parsed;
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') return parsed;
    if (text.front() == '[') {
        const size_t close = text.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = Trim(text.substr(1, close - 1));
        }
        return parsed;
    }
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return parsed;
    parsed.name = Trim(text.substr(0, equals));
    if (parsed.name.empty()) return parsed;
    parsed.kind = LineKind::Key;
    parsed.value = Trim(text.substr(equals + 1));
    return parsed;
}

// A line that is valid UTF-8 reads as UTF-8; any other line as GB18030 (written by the
// Windows program), or byte for byte when it is not that either.
std::string DecodeLine(std::string_view raw) {
    if (IsValidUtf8(raw)) return std::string(raw);
    std::string utf8;
    if (Gb18030ToUtf8(raw, utf8)) return utf8;
    return std::string(raw);
}

IniText DecodeIni(std::string_view content) {
    IniText ini;
    bytes::ByteReader file(content);
    if (file.StartsWith(kUtf8Bom)) {
        ini.bom = true;
        file.Skip(kUtf8Bom.size());
    }
    bool first = true;
    while (!file.empty()) {
        IniLine line;
        std::string_view raw = file.Text(file.DistanceTo('\n'));
        if (file.StartsWith("\n")) {
            file.Skip(1);
            const bool crlf = raw.ends_with('\r');
            if (crlf) raw.remove_suffix(1);
            line.end = crlf ? "\r\n" : "\n";
            if (first) ini.lineEnd = line.end;  // new lines follow the first line's style
        }
        first = false;
        line.raw = std::string(raw);
        line.text = DecodeLine(line.raw);
        ini.lines.push_back(std::move(line));
    }
    return ini;
}

IniLine NewLine(std::string text, const IniText& ini) {
    IniLine line;
    line.text = std::move(text);
    line.end = ini.lineEnd;
    line.changed = true;
    return line;
}

// The file's bytes; nullopt when it exists but cannot be read (not a regular file, larger
// than kMaxProfileBytes, unreadable), empty when it does not exist.
std::optional<std::string> LoadFile(const std::string& path) {
    std::string bytes;
    if (!ReadFile(path, bytes, kMaxProfileBytes)) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) return std::nullopt;
        return std::string();
    }
    return bytes;
}

std::string JoinLines(const IniText& ini) {
    std::string out;
    if (ini.bom) out.append(kUtf8Bom);
    for (const IniLine& line : ini.lines) {
        out.append(line.changed ? line.text : line.raw);
        out.append(line.end);
    }
    return out;
}

// A new line goes after `index`: a last line without a line end gets one first.
void InsertAfter(IniText& ini, size_t index, IniLine line) {
    if (index < ini.lines.size() && ini.lines[index].end.empty())
        ini.lines[index].end = ini.lineEnd;
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(line));
}

// Index of the first section line whose name matches, or npos.
size_t FindSection(const IniText& ini, std::string_view section) {
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(ini.lines[i].text);
        if (parsed.kind == LineKind::Section && AsciiEqualNoCase(parsed.name, section)) return i;
    }
    return std::string::npos;
}

// Index of the line after the last line of the section opening at `start`.
size_t SectionEnd(const IniText& ini, size_t start) {
    size_t i = start + 1;
    while (i < ini.lines.size() && ParseLine(ini.lines[i].text).kind != LineKind::Section) ++i;
    return i;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

std::string ProfileStringInText(std::string_view fileBytes, std::string_view section,
                                std::string_view key, std::string_view defaultValue) {
    const IniText ini = DecodeIni(fileBytes);
    section = Trim(section);
    key = Trim(key);
    const size_t start = FindSection(ini, section);
    if (start == std::string::npos) return std::string(defaultValue);
    const size_t end = SectionEnd(ini, start);
    for (size_t i = start + 1; i < end; ++i) {
        const ParsedLine parsed = ParseLine(ini.lines[i].text);
        if (parsed.kind == LineKind::Key && AsciiEqualNoCase(parsed.name, key)) {
            return std::string(StripQuotes(parsed.value));
        }
    }
    return std::string(defaultValue);
}

std::optional<std::string> ProfileTextWithValue(std::string_view fileBytes,
                                                std::string_view section, std::string_view key,
                                                std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || HasLineBreak(section)) return std::nullopt;
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';') {
        return std::nullopt;
    }
    std::string oneLine(value);
    for (char& c : oneLine) {
        if (c == '\r' || c == '\n') c = ' ';
    }

    IniText ini = DecodeIni(fileBytes);
    const size_t start = FindSection(ini, section);
    if (start == std::string::npos) {
        std::string header(1, '[');
        header.append(section).push_back(']');
        if (!ini.lines.empty() && ini.lines.back().end.empty()) ini.lines.back().end = ini.lineEnd;
        ini.lines.push_back(NewLine(std::move(header), ini));
        ini.lines.push_back(NewLine(std::string(key) + "=" + oneLine, ini));
        return JoinLines(ini);
    }
    const size_t end = SectionEnd(ini, start);
    size_t lastFilled = start;
    for (size_t i = start + 1; i < end; ++i) {
        const ParsedLine parsed = ParseLine(ini.lines[i].text);
        if (parsed.kind == LineKind::Key && AsciiEqualNoCase(parsed.name, key)) {
            ini.lines[i].text = std::string(parsed.name) + "=" + oneLine;
            ini.lines[i].changed = true;
            return JoinLines(ini);
        }
        if (!Trim(ini.lines[i].text).empty()) lastFilled = i;
    }
    InsertAfter(ini, lastFilled, NewLine(std::string(key) + "=" + oneLine, ini));
    return JoinLines(ini);
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
    const std::optional<std::string> bytes = LoadFile(path);
    if (!bytes) return std::string(defaultValue);
    return ProfileStringInText(*bytes, section, key, defaultValue);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::optional<std::string> bytes = LoadFile(path);
    if (!bytes) return false;  // never replace a file we could not read
    const std::optional<std::string> written = ProfileTextWithValue(*bytes, section, key, value);
    if (!written) return false;
    return WriteFileAtomically(path, *written);
}
