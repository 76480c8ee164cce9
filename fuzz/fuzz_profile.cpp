// INI settings text: any file bytes read with any names, and a write followed by a read of
// the same key gives back the value written, whatever the file held before.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// What a read gives back for a written value: one line, blanks around it dropped, a matching
// pair of quotes removed.
std::string Expected(std::string_view value) {
    std::string line(value);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::string_view v = line;
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

}  // namespace

// Input: three length bytes, then the section, key and value of that many bytes, then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t sectionLength = data[0] % 24;
    const size_t keyLength = data[1] % 24;
    const size_t valueLength = data[2] % 64;
    data += 3;
    size -= 3;
    if (size < sectionLength + keyLength + valueLength) return 0;
    const char* p = reinterpret_cast<const char*>(data);
    const std::string_view section(p, sectionLength);
    const std::string_view key(p + sectionLength, keyLength);
    const std::string_view value(p + sectionLength + keyLength, valueLength);
    const std::string_view file(p + sectionLength + keyLength + valueLength,
                                size - sectionLength - keyLength - valueLength);

    (void)ProfileStringInText(file, section, key, "default");

    const std::optional<std::string> written = ProfileTextWithValue(file, section, key, value);
    if (!written) return 0;
    // The round trip holds for texts that decode the same way before and after the write.
    std::string decoded;
    const bool decodable = IsValidUtf8(file) || Gb18030ToUtf8(file, decoded);
    if (!decodable || !IsValidUtf8(section) || !IsValidUtf8(key) || !IsValidUtf8(value)) return 0;
    if (ProfileStringInText(*written, section, key, "\x01missing") != Expected(value)) abort();
    return 0;
}
