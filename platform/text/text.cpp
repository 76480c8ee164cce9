/*
 * Reads numbers out of UTF-8 text, formats them, folds full-width forms, and measures, cuts or
 * converts text. Character stepping rests on one validator: the code asks Utf8SequenceLength for
 * the length at a byte offset, and those walkers that accept malformed text treat its 0 as a
 * single stray byte, so they keep moving forward. Reading a number takes three stages: fold to
 * ASCII, find the longest numeric prefix, hand just that prefix to std::from_chars. Functions that
 * need GBK or GB18030 open an iconv descriptor per call and close it before returning, so no
 * conversion state is shared between calls.
 */
#include "platform/text/text.h"

#include <iconv.h>

#include <algorithm>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <system_error>

#include "platform/bytes/byte_reader.h"

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when the bytes there are
// not one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    bytes::ByteReader r = bytes::ByteReader(text).From(i);
    const uint8_t b0 = r.U8();
    if (!r.ok()) return 0;
    if (b0 < 0x80) return 1;
    size_t length = 0;
    uint32_t cp = 0;
    // Smallest code point that needs this many bytes. The bytes C0 80 decode to 0, below the
    // two-byte minimum 0x80, so the final check refuses them as overlong.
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
        // 0x80..0xBF are continuation bytes and 0xF8..0xFF start no sequence, so neither can come
        // first.
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const uint8_t b = r.U8();
        // A text that ends inside the sequence shows up as a failed read and is refused like a
        // wrong byte. For E7 85 A7 the loop builds 0x7, 0x1C5, then 0x7167.
        if (!r.ok() || (b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// The code point of a well-formed UTF-8 sequence (as Utf8SequenceLength measured it).
uint32_t CodePointOf(std::span<const uint8_t> sequence) {
    if (sequence.empty()) return 0;
    const size_t n = sequence.size();
    // The shift yields the payload mask of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. One byte is handled apart, because 0x7F >> 1 would drop bit 6 and turn 'A' (0x41)
    // into 0x01.
    uint32_t cp = n == 1 ? sequence[0] : sequence[0] & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (sequence[k] & 0x3F);
    return cp;
}

// Length of the character at text[i]: its UTF-8 sequence, or 1 for a stray byte.
size_t CharLength(std::string_view text, size_t i) {
    const size_t n = Utf8SequenceLength(text, i);
    // The result is at least 1, which is what lets the loops in CharCount and LastChars advance
    // over malformed bytes.
    return n == 0 ? 1 : n;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes of multi-byte UTF-8 sequences lie outside A-Z and pass unchanged, so lowering byte by byte
// cannot damage them.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Converts a well-formed unsigned decimal number (digits, optional point and digits,
// optional exponent) to a double without looking at the C locale.
double ParseUnsignedDecimal(std::string_view number) {
    double value = 0.0;
    // from_chars accepts neither leading blanks nor a '+', so NumberOfText strips both, and the
    // sign, before it calls here.
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc()) return value;
    if (result.ec != std::errc::result_out_of_range) return 0.0;

    // Out of range: decide between overflow and underflow from the decimal magnitude, which is
    // the position of the first non-zero digit relative to the point plus the exponent.
    int64_t magnitude = 0;
    bool seenPoint = false;
    bool seenNonZero = false;
    int64_t intDigits = 0;
    int64_t leadingFractionZeros = 0;
    const size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
    for (const char c : number.substr(0, exponentAt)) {
        if (c == '.') {
            seenPoint = true;
        } else if (!seenPoint) {
            if (seenNonZero || c != '0') {
                seenNonZero = true;
                // Counting stops at 2^40, so the sum with the exponent below stays far inside
                // int64_t however long the text is.
                if (intDigits < (int64_t{1} << 40)) ++intDigits;
            }
        } else if (!seenNonZero) {
            if (c == '0') {
                if (leadingFractionZeros < (int64_t{1} << 40)) ++leadingFractionZeros;
            } else {
                seenNonZero = true;
            }
        }
    }
    if (!seenNonZero) return 0.0;
    // "1e400" has one integer digit, so 1 + 400 is positive and gives infinity. "0.001e-400" has
    // two zeros after the point, so -2 - 400 is negative and gives 0. The sign is enough, as an
    // out-of-range value lies far from 1.
    magnitude = intDigits > 0 ? intDigits : -leadingFractionZeros;
    int64_t exponent = 0;
    if (exponentAt < number.size()) {
        std::string_view digits = number.substr(exponentAt + 1);
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        for (const char c : digits) {
            // Once the exponent has reached 2^40 further digits are ignored; the largest value
            // possible is below 10 * 2^40 + 10, so it cannot overflow.
            if (exponent < (int64_t{1} << 40)) exponent = exponent * 10 + (c - '0');
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The length of the run of digits at the start of `text`.
size_t DigitsAt(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    return n;
}

}  // namespace

std::string FullWidthToHalfWidth(std::string_view text) {
    std::string out;
    // Folding turns three bytes into one and copies the rest, so the result never outgrows the
    // input.
    out.reserve(text.size());
    bytes::ByteReader r(text);
    while (!r.empty()) {
        // A second reader looks ahead over three bytes while r stays where it is; r moves only by
        // the Skip or the single-byte copy below. With fewer than three bytes left, three.ok()
        // fails and the byte is copied.
        bytes::ByteReader three = r.At(r.offset(), 3);
        const uint8_t b0 = three.U8(), b1 = three.U8(), b2 = three.U8();
        if (three.ok()) {
            char folded = 0;
            if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) {  // U+FF01..U+FF3F
                // U+FF21, the full-width A, is EF BC A1: 0xA1 - 0x81 + 0x21 = 0x41, 'A'.
                folded = static_cast<char>(b2 - 0x81 + 0x21);
            } else if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) {  // U+FF40..U+FF5E
                // U+FF41, the full-width a, is EF BD 81: 0x81 - 0x80 + 0x60 = 0x61, 'a'.
                folded = static_cast<char>(b2 - 0x80 + 0x60);
            } else if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) {  // U+3000
                folded = ' ';
            }
            if (folded != 0) {
                out.push_back(folded);
                r.Skip(3);
                continue;
            }
        }
        // Other characters go through one byte at a time. No match can start in the middle of one,
        // since EF and E3 are not continuation bytes.
        out.push_back(static_cast<char>(r.U8()));
    }
    return out;
}

double NumberOfText(std::string_view text) {
    // Folding comes first so that full-width digits, signs and U+3000 need no rules of their own
    // below. The string must outlive `rest`, which is a view into it.
    const std::string folded = FullWidthToHalfWidth(text);
    std::string_view rest = folded;
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    // The number is rest[0, n).
    size_t n = DigitsAt(rest);
    bool anyDigit = n > 0;
    // A point needs a digit on at least one side: ".5" and "5." are taken, a lone "." leaves
    // anyDigit false.
    if (n < rest.size() && rest[n] == '.') {
        const size_t fraction = DigitsAt(rest.substr(n + 1));
        if (fraction > 0) {
            anyDigit = true;
            n += 1 + fraction;
        } else if (anyDigit) {
            n += 1;  // "5." reads as 5
        }
    }
    if (!anyDigit) return 0.0;
    // The exponent joins only if it has a digit, so "1e+" stays "1" and ParseUnsignedDecimal gets
    // a well-formed number.
    if (n < rest.size() && (rest[n] == 'e' || rest[n] == 'E')) {
        size_t sign = 0;
        if (n + 1 < rest.size() && (rest[n + 1] == '+' || rest[n + 1] == '-')) sign = 1;
        const size_t digits = DigitsAt(rest.substr(n + 1 + sign));
        if (digits > 0) n += 1 + sign + digits;
    }
    const double value = ParseUnsignedDecimal(rest.substr(0, n));
    return negative ? -value : value;
}

int32_t Int32OfNumber(double value) {
    // NaN compares false with both limits and would reach the cast, which is undefined for values
    // an int32_t cannot hold.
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
    // to_chars writes no terminator, so the end comes from result.ptr. Thirteen digits with sign,
    // point and exponent take about twenty characters of the 64.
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
    iconv_t cd = iconv_open("GBK", "UTF-8");
    size_t total = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = Utf8SequenceLength(text, i);
        if (n <= 1) {
            // The limit is tested before a character is taken, so the cut falls between
            // characters. With limit 3, "a中文" stops after "a中": total 3, consumed 4 bytes.
            if (total + 1 > limit) break;
            total += 1;
            i += 1;
            continue;
        }
        size_t written = 2;  // what GBK cannot write takes the width of a double-byte box
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char in[4];
            char out[8];
            bytes::ByteReader(text).At(i, n).CopyTo(reinterpret_cast<uint8_t*>(in), n);
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = n;
            size_t outLeft = sizeof out;
            // Resets the descriptor, so a failed conversion of one character leaves nothing behind
            // for the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                inLeft == 0) {
                written = sizeof out - outLeft;
            }
        }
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
    // Skipping from the front uses the same boundaries that CharCount counted: for the last 2 of
    // "a中b", total 3 gives skip 1 and "中b".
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
    // Two output bytes per input byte is an upper bound: a stray byte gives 2, a four-byte
    // sequence gives 4.
    out.reserve(text.size() * 2);
    const auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    bytes::ByteReader r(text);
    while (!r.empty()) {
        const size_t n = Utf8SequenceLength(text, r.offset());
        if (n == 0) {
            unit(0xFFFD);
            // Only the offending byte is passed over; the bytes after it are examined afresh and
            // may start a valid sequence.
            r.Skip(1);
            continue;
        }
        uint32_t cp = CodePointOf(r.Bytes(n));
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600 here, whose upper ten bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

bool Gb18030ToUtf8(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    if (bytes.empty()) return true;
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string out(bytes.size() * 2 + 16, '\0');
    // iconv takes a non-const pointer but does not write to the input.
    char* inPtr = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    bool ok = true;
    while (inLeft > 0) {
        // Recomputed on each round because the resize may move the buffer. inPtr and inLeft stay
        // where iconv stopped, so the conversion resumes there.
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;  // EILSEQ or EINVAL: not GB18030, or cut short
        break;
    }
    iconv_close(cd);
    if (!ok) return false;
    out.resize(used);
    // Assigned only on success; after a failure utf8 is left empty by the clear at the top.
    utf8 = std::move(out);
    return true;
}
