// Texts: the number a text stands for, "%.13g" formatting, full-width folding, ASCII case,
// GBK length and UTF-8 aware tails. All of it is independent of the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Typed and computed numbers are compared within this tolerance: a - b < -kNumberTolerance
// is "a below b", |a| <= kNumberTolerance is "a is zero".
constexpr double kNumberTolerance = 1e-7;

// The number at the start of a text. Full-width forms count as their ASCII letters, leading
// blanks (spaces, tabs, line breaks, the ideographic space) are skipped, then the longest
// leading decimal number is taken: an optional sign, digits, an optional point and digits,
// an optional exponent (e/E, optional sign, digits). "12abc" is 12, ".5" is 0.5, "5." is 5,
// "1e" is 1. No number at all gives 0. A value beyond the range of double gives +-infinity,
// never a fault.
double NumberOfText(std::string_view text);

// NumberOfText truncated toward zero and saturated to the 32-bit range: "99999999999" gives
// 2147483647, "-1e30" gives -2147483648; no number (or a NaN) gives 0.
int32_t Int32OfText(std::string_view text);

// Saturating conversion of a double to 32 bits, truncating toward zero (NaN gives 0).
int32_t Int32OfNumber(double value);

// The number written as printf's "%.13g" writes it in the "C" locale (point as the decimal
// separator): 0.1 -> "0.1", 1e20 -> "1e+20", 1/3 -> "0.3333333333333". Infinities are "inf" /
// "-inf" and NaN "nan", as printf writes them.
std::string FormatG13(double value);

// UTF-8 text with the full-width forms U+FF01..U+FF5E replaced by ASCII 0x21..0x7E and the
// ideographic space U+3000 by a space. Everything else, including bytes that are not valid
// UTF-8, is kept as it is.
std::string FullWidthToHalfWidth(std::string_view text);

// The text with ASCII letters A-Z made lower case; every other byte kept.
std::string AsciiLower(std::string_view text);

// True when the two texts are equal ignoring the case of ASCII letters.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

// Number of bytes the UTF-8 text takes in GB18030/GBK: ASCII 1 byte, GBK characters 2 bytes.
// A character GBK cannot write (GB18030's 4-byte forms, emoji, ...) counts as 2, the width of
// the "?" box it would become in a double-byte field; a byte that is not valid UTF-8 counts 1.
size_t GbkLength(std::string_view text);

// The longest leading part of a UTF-8 text whose GbkLength is at most maxBytes, cut between
// characters.
std::string GbkPrefix(std::string_view text, size_t maxBytes);

// The last n characters of a UTF-8 text (the whole text when it has fewer). Characters are
// code points; a stray byte that is not valid UTF-8 counts as one character.
std::string LastChars(std::string_view text, size_t n);

// Number of characters (code points, stray bytes counted one each) in a UTF-8 text.
size_t CharCount(std::string_view text);

// The UTF-8 text as UTF-16LE: two bytes per code unit, low byte first, characters beyond
// U+FFFF as surrogate pairs, no terminator. Each byte that does not begin a well-formed
// sequence becomes U+FFFD on its own ("\xE7\x85" cut short gives two). Zero characters are
// kept.
std::string Utf16LeOfUtf8(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The GB18030 (a superset of GBK) bytes converted to UTF-8; false when they are not valid
// GB18030.
bool Gb18030ToUtf8(std::string_view bytes, std::string& utf8);
