// Texts from outside (edit boxes, settings values, file names): the number of a text, the
// folding and the UTF-8 helpers on any bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double number = NumberOfText(text);
    if (std::isnan(number)) abort();
    const int32_t whole = Int32OfText(text);
    if (whole != Int32OfNumber(number)) abort();
    // Folding first changes nothing: the number already reads full-width forms.
    if (NumberOfText(FullWidthToHalfWidth(text)) != number) abort();
    // "%.13g" text reads back as the same number to 13 digits.
    if (std::isfinite(number)) {
        const double back = NumberOfText(FormatG13(number));
        if (std::fabs(back - number) > std::fabs(number) * 1e-12) abort();
    }

    const size_t chars = CharCount(text);
    for (size_t n : {size_t{0}, size_t{1}, size_t{4}, chars}) {
        const std::string tail = LastChars(text, n);
        if (tail.size() > text.size() || text.substr(text.size() - tail.size()) != tail) abort();
        if (CharCount(tail) != std::min(n, chars)) abort();
    }
    if (GbkLength(text) > text.size() * 2) abort();
    if (AsciiLower(text).size() != text.size()) abort();

    std::string utf8;
    if (Gb18030ToUtf8(text, utf8) && !IsValidUtf8(utf8)) abort();

    // UTF-16LE: whole code units, one or two for each character (a stray byte is one U+FFFD),
    // and of valid UTF-8 no U+FFFD that the text did not hold.
    const std::string wide = Utf16LeOfUtf8(text);
    if (wide.size() % 2 != 0 || wide.size() < chars * 2 || wide.size() > chars * 4) abort();
    if (IsValidUtf8(text) && text.find("\xEF\xBF\xBD") == std::string_view::npos) {
        for (size_t i = 0; i + 1 < wide.size(); i += 2)
            if (wide[i] == '\xFD' && wide[i + 1] == '\xFF') abort();
    }
    return 0;
}
