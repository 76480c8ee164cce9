/*
 * Reads numbers out of texts, formats them, and measures, cuts and converts UTF-8, UTF-16LE and
 * GBK/GB18030 bytes. Utf8SequenceLength is the base of the character functions: it judges the
 * bytes at one position, and its callers step on by the length it gives or by one byte when it
 * gives 0, so malformed text cannot stall a loop. Number reading goes from folding full-width
 * forms, through finding the longest number, to ParseUnsignedDecimal and, for integers, a
 * saturating conversion. The functions share no state; each iconv descriptor is opened and closed
 * within one call.
 */
#include "platform/text/text.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when the bytes there are
// not one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Plain char may be signed, so bytes from 0x80 up are made unsigned before they are compared
    // or shifted.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t length = 0;
    uint32_t cp = 0;
    // Smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    uint32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E7 85 A7 goes 0x7, 0x1C5, 0x7167.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// Length of the character at text[i]: its UTF-8 sequence, or 1 for a stray byte.
size_t CharLength(std::string_view text, size_t i) {
    const size_t n = Utf8SequenceLength(text, i);
    return n == 0 ? 1 : n;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Converts [begin, end) of a well-formed unsigned decimal number (digits, optional point and
// digits, optional exponent) to a double without looking at the C locale.
double ParseUnsignedDecimal(const char* begin, const char* end) {
    // from_chars leaves value unchanged when the number is out of range, so the 0.0 here says
    // nothing about which side it fell on.
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc()) return value;
    if (result.ec != std::errc::result_out_of_range) return 0.0;

    // Out of range: decide between overflow and underflow from the decimal magnitude, which is
    // the position of the first non-zero digit relative to the point plus the exponent.
    int64_t magnitude = 0;
    bool seenPoint = false;
    bool seenNonZero = false;
    int64_t intDigits = 0;
    int64_t leadingFractionZeros = 0;
    const char* p = begin;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!seenPoint) {
            if (seenNonZero || *p != '0') {
                seenNonZero = true;
                // The cap at 2^40 keeps the counters, and the sum below, far from the limits of
                // int64_t however long the text is.
                if (intDigits < (int64_t{1} << 40)) ++intDigits;
            }
        } else if (!seenNonZero) {
            if (*p == '0') {
                if (leadingFractionZeros < (int64_t{1} << 40)) ++leadingFractionZeros;
            } else {
                seenNonZero = true;
            }
        }
    }
    if (!seenNonZero) return 0.0;
    // Digits before the point count up, zeros right after it count down: "123.4" gives 3, "0.001"
    // gives -2.
    magnitude = intDigits > 0 ? intDigits : -leadingFractionZeros;
    int64_t exponent = 0;
    if (p < end) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end; ++p) {
            // Digits stop being added once the exponent has reached 2^40. It then stays below
            // about 1.1e13, which cannot overflow and still outweighs the digits of a real text.
            if (exponent < (int64_t{1} << 40)) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    // "1e400" gives 1 + 400 = 401 and so infinity; "1e-400" gives 1 - 400 = -399 and so 0. The
    // sign is put on by NumberOfText.
    return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

std::string FullWidthToHalfWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The forms folded here are all three bytes long, so the last two bytes of the text can
        // only be copied.
        if (i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) {  // U+FF01..U+FF3F
                // EF BC 91, the full-width 1, gives 0x91 - 0x81 + 0x21 = 0x31, which is '1'.
                out.push_back(static_cast<char>(b2 - 0x81 + 0x21));
                i += 3;
                continue;
            }
            if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) {  // U+FF40..U+FF5E
                out.push_back(static_cast<char>(b2 - 0x80 + 0x60));
                i += 3;
                continue;
            }
            if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) {  // U+3000
                out.push_back(' ');
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

double NumberOfText(std::string_view text) {
    // Folding comes first, so the scan below needs to know only ASCII digits, signs, points and
    // blanks. The pointers look into this copy, which must live until the value is parsed.
    const std::string folded = FullWidthToHalfWidth(text);
    const char* p = folded.data();
    const char* const end = p + folded.size();
    while (p < end && IsBlank(*p)) ++p;

    bool negative = false;
    // The sign is taken off here because from_chars accepts no leading '+'.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    const char* const start = p;
    const char* q = p;
    while (q < end && IsDigit(*q)) ++q;
    bool anyDigit = q > start;
    if (q < end && *q == '.') {
        const char* r = q + 1;
        while (r < end && IsDigit(*r)) ++r;
        if (r > q + 1) {
            anyDigit = true;
            q = r;
        } else if (anyDigit) {
            q = r;  // "5." reads as 5
        }
    }
    if (!anyDigit) return 0.0;
    // The exponent belongs to the number only when a digit follows: for "1e+" q stays at the 'e'
    // and the result is 1.
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        if (r < end && (*r == '+' || *r == '-')) ++r;
        const char* digits = r;
        while (r < end && IsDigit(*r)) ++r;
        if (r > digits) q = r;
    }
    const double value = ParseUnsignedDecimal(start, q);
    return negative ? -value : value;
}

int32_t Int32OfNumber(double value) {
    // NaN compares false with both limits and would reach the cast, which is undefined for values
    // that int32_t cannot hold. The limits are tested before the cast for the same reason.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);  // truncates toward zero
}

int32_t Int32OfText(std::string_view text) { return Int32OfNumber(NumberOfText(text)); }

std::string FormatG13(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    if (result.ec != std::errc()) return std::string();
    return std::string(buffer, result.ptr);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

namespace {

// Walks the text character by character, adding each one's GBK width, until the total would
// pass `limit`; returns the total and sets `consumed` to the bytes taken.
size_t GbkWalk(std::string_view text, size_t limit, size_t& consumed) {
    // One descriptor serves the whole walk. If it cannot be opened, the walk goes on and every
    // multi-byte character keeps the default width of 2.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    size_t total = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = Utf8SequenceLength(text, i);
        // Covers ASCII (1) and a byte that starts no valid sequence (0); both are one byte wide
        // and need no conversion.
        if (n <= 1) {
            if (total + 1 > limit) break;
            total += 1;
            i += 1;
            continue;
        }
        size_t written = 2;  // what GBK cannot write takes the width of a double-byte box
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char in[4];
            char out[8];
            for (size_t k = 0; k < n; ++k) in[k] = text[i + k];
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = n;
            size_t outLeft = sizeof out;
            // Puts the descriptor back in its initial state, so a character that failed before
            // cannot affect this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                inLeft == 0) {
                // The width is the number of output bytes iconv used up of the 8 offered.
                written = sizeof out - outLeft;
            }
        }
        // Tested before adding, so i still stands at the start of the character that does not fit.
        // With limit 3, two characters of width 2 give total 2, and consumed covers only the
        // first.
        if (total + written > limit) break;
        total += written;
        i += n;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    consumed = i;
    return total;
}

}  // namespace

size_t GbkLength(std::string_view text) {
    size_t consumed = 0;
    return GbkWalk(text, std::numeric_limits<size_t>::max(), consumed);
}

std::string GbkPrefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);  // GBK is never longer than UTF-8
    size_t consumed = 0;
    GbkWalk(text, maxBytes, consumed);
    return std::string(text.substr(0, consumed));
}

size_t CharCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
    return count;
}

std::string LastChars(std::string_view text, size_t n) {
    const size_t total = CharCount(text);
    if (total <= n) return std::string(text);
    // The cut is found from the front, since only a forward walk counts stray bytes the way
    // CharCount does. For 5 characters and n = 2, three are skipped. With n = 0 all are, and the
    // result is empty.
    size_t skip = total - n;
    size_t i = 0;
    while (skip > 0) {
        i += CharLength(text, i);
        --skip;
    }
    return std::string(text.substr(i));
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Utf16LeOfUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    const auto unit = [&out](uint32_t u) {
        // Low byte first. The value must fit 16 bits, which the surrogate split below ensures.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text, i);
        if (n == 0) {
            unit(0xFFFD);
            ++i;
            continue;
        }
        const auto byte = [&](size_t k) {
            return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k]));
        };
        // The shift makes the mask for the lead byte: 0x1F for n = 2, 0x0F for 3 and 0x07 for 4.
        // No validity check is needed here, as Utf8SequenceLength has made it.
        uint32_t cp = n == 1 ? byte(0) : byte(0) & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += n;
    }
    return out;
}

bool Gb18030ToUtf8(std::string_view bytes, std::string& utf8) {
    // Cleared first, so the caller finds an empty text after a failure, not a half-converted one.
    utf8.clear();
    if (bytes.empty()) return true;
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string out(bytes.size() * 2 + 16, '\0');
    char* inPtr = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    bool ok = true;
    while (inLeft > 0) {
        // Worked out anew on each round, because the resize below may move the buffer.
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // iconv has already moved inPtr and inLeft past what it converted, so the next round
            // goes on from there and appends after `used`.
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;  // EILSEQ or EINVAL: not GB18030, or cut short
        break;
    }
    iconv_close(cd);
    if (!ok) return false;
    out.resize(used);
    utf8 = std::move(out);
    return true;
}
