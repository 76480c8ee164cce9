/*
 * Checks the text helpers: reading and formatting numbers, folding full-width forms and ASCII
 * case, measuring and cutting text by GBK bytes, and converting between UTF-8, GB18030 and UTF-16.
 * Most tests walk a table of inputs and expected results with EXPECT, so one failing row does not
 * hide the next, and the message names the input. The tests share no state and can run in any
 * order. Malformed bytes stand in the tables beside ordinary text, because how they are counted,
 * kept or replaced is part of what callers get.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/text.h"

namespace {

struct NumberCase {
    const char* text;
    double expected;
};

// The number ends where the text stops fitting the grammar: "3.14.15" stops at the second point,
// and an exponent counts only if digits follow, so "1e+" is 1. Leading white space is skipped, and
// text without any digit at the front gives 0.
TEST(TextNumber, ReadsTheLongestLeadingDecimalNumber) {
    const NumberCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"-.", 0},
        {"--5", 0},
        {"+-5", 0},
        {"0x10", 0},
        {"12abc", 12},
        {"12 34", 12},
        {"  -3.5x", -3.5},
        {"\t\r\n+7", 7},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"3.14.15", 3.14},
        {"1,5", 1},  // a comma never counts as a decimal point
        {"1e3", 1000},
        {"1E+2", 100},
        {"2e-1", 0.2},
        {"1e", 1},
        {"1e+", 1},
        {"1ex", 1},
        {"007", 7},
        // Full-width digits, signs, point, exponent and the ideographic space.
        {"２", 2},
        {"１２３", 123},
        {"－５．５", -5.5},
        {"　42", 42},
        {"１ｅ２", 100},
        {"1e-400", 0},
    };
    for (const NumberCase& c : cases) {
        // The doubles are compared exactly, so "3.14" must come out as the same nearest double
        // that the compiler picks for 3.14.
        EXPECT_EQ(NumberOfText(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

TEST(TextNumber, OutOfRangeGivesInfinityWithoutFault) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(NumberOfText("1e400"), inf);
    EXPECT_EQ(NumberOfText("-1e400"), -inf);
    // Overflow by digits alone: 400 nines are close to 1e400, while the largest double is about
    // 1.8e308.
    EXPECT_EQ(NumberOfText(std::string(400, '9')), inf);
    // This exponent and the next one exceed a 64-bit integer, so an exponent that wrapped around
    // while being read would give a wrong finite value or the wrong extreme.
    EXPECT_EQ(NumberOfText("1e99999999999999999999999"), inf);
    EXPECT_EQ(NumberOfText("0.000001e-99999999999999999999"), 0);
    // Many digits still round correctly.
    EXPECT_EQ(NumberOfText("0." + std::string(300, '0') + "1e301"), 1.0);
}

// The fraction is dropped, so -3.9 gives -3 and not -4. 2147483648 is one above the maximum and is
// clamped, whereas -2147483648 is the minimum itself. Infinity from "1e400" ends at the same
// limits.
TEST(TextNumber, Int32TruncatesTowardZeroAndSaturates) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"3.9", 3},
        {"-3.9", -3},
        {"２１０", 210},
        {"2147483647", max},
        {"2147483648", max},
        {"99999999999", max},
        {"-2147483648", min},
        {"-99999999999", min},
        {"1e400", max},
        {"-1e400", min},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Int32OfText(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
    // NaN is neither below nor above a limit, so clamping alone would not catch it, and converting
    // it to an integer is undefined in C++.
    EXPECT_EQ(Int32OfNumber(std::nan("")), 0);
}

// Thirteen significant digits, with trailing zeros dropped. Plain notation holds for decimal
// exponents from -4 to 12: 1234567890123 has exponent 12 and stays plain, while 12345678901234 has
// 13 and turns scientific, losing its last digit. 499.99999999999994 rounds up to 500.
TEST(TextFormat, G13MatchesPrintfInTheCLocale) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {210.0, "210"},
        {-5.0, "-5"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333"},
        {499.99999999999994, "500"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e20, "1e+20"},
        {1234567890123.0, "1234567890123"},
        {12345678901234.0, "1.234567890123e+13"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatG13(c.value), c.expected) << "value: " << c.value;
    }
}

// U+FF01 to U+FF5E lie 0xFEE0 above their ASCII partners, so U+FF21 becomes 0x41, "A". The
// ideographic space U+3000 is outside that row and becomes a plain space by a rule of its own.
TEST(TextFolding, FullWidthFormsBecomeAscii) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ＡＢｃ１！～", "ABc1!~"},
        {"ｐｈｏｔｏ．ＪＰＧ", "photo.JPG"},
        {"　a　", " a "},
        {"中文ｘ", "中文x"},
        {"\xEF\xBC\x80", "\xEF\xBC\x80"},  // U+FF00 lies outside the range
        {"\xEF\xBD\x9F", "\xEF\xBD\x9F"},  // U+FF5F as well
        {"a\xEF\xBC", "a\xEF\xBC"},        // cut-off sequence kept as is
        {"\xFF\xFE", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FullWidthToHalfWidth(c.in), c.out) << "text: " << c.in;
    }
}

TEST(TextFolding, AsciiCaseOnly) {
    EXPECT_EQ(AsciiLower("Photo.JpG"), "photo.jpg");
    EXPECT_EQ(AsciiLower("中文ABC"), "中文abc");
    EXPECT_EQ(AsciiLower("ＡÄ"), "ＡÄ");  // full-width and Latin-1 letters are not ASCII
    EXPECT_TRUE(AsciiEqualNoCase("保存目录X", "保存目录x"));
    EXPECT_FALSE(AsciiEqualNoCase("abc", "abd"));
    EXPECT_FALSE(AsciiEqualNoCase("ab", "abc"));
    EXPECT_FALSE(AsciiEqualNoCase("[", "{"));  // 0x5B and 0x7B differ by 0x20 but are not letters
}

// The length is what the text would take in GBK, not its UTF-8 size: in the last row two Chinese
// characters take 4 bytes and "_001.jpg" takes 8, which makes 12.
TEST(TextGbk, LengthCountsGbkBytes) {
    const struct {
        const char* text;
        size_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文", 4},
        {"a中b", 4},
        {"é", 2},                 // GBK has it as a double-byte character
        {"ｊ", 2},                // full-width letters are double-byte
        {"\xF0\x9F\x98\x80", 2},  // not in GBK: counted as a double-byte box
        {"\xFF", 1},              // a stray byte counts one
        {"图片_001.jpg", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkLength(c.text), c.expected) << "text: " << c.text;
    }
}

// maxBytes counts GBK bytes, yet the result is still UTF-8: a limit of 4 returns two Chinese
// characters, which fill 6 bytes in the string. A character that would cross the limit is left out
// whole.
TEST(TextGbk, PrefixCutsBetweenCharacters) {
    const struct {
        const char* text;
        size_t maxBytes;
        const char* expected;
    } cases[] = {
        {"abc", 5, "abc"},     {"abc", 2, "ab"}, {"中文字", 4, "中文"},
        {"中文字", 5, "中文"},  // the third character would need bytes 5 and 6
        {"a中", 2, "a"},       {"中", 1, ""},    {"ab", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkPrefix(c.text, c.maxBytes), c.expected) << c.text << " / " << c.maxBytes;
    }
}

TEST(TextUtf8, LastCharsCountsCharactersNotBytes) {
    // Some literals are split after a hex escape because a following "b" is itself a hex digit and
    // would be read as part of the escape.
    const struct {
        const char* text;
        size_t n;
        const char* expected;
    } cases[] = {
        {"photo.jpg", 4, ".jpg"},
        {"图片.ＪＰＧ", 4, ".ＪＰＧ"},
        {"照片.bmp", 3, "bmp"},
        {"中文", 1, "文"},
        {"ab", 4, "ab"},
        {"", 3, ""},
        {"a\xFF"
         "b",
         2,
         "\xFF"
         "b"},
        {"x\xE4\xB8", 1, "\xB8"},  // a cut-off sequence is stray bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastChars(c.text, c.n), c.expected) << "text: " << c.text;
    }
}

TEST(TextUtf8, ValidityAndGb18030Decoding) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("中文 abc \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));          // cut short
    EXPECT_FALSE(IsValidUtf8("\xD6\xD0\xCE\xC4"));  // "中文" in GBK

    std::string utf8;
    // The result comes back through the second argument, so success is asserted before the text is
    // compared. Bytes below 0x80, here "=1", pass through unchanged.
    ASSERT_TRUE(Gb18030ToUtf8("\xD6\xD0\xCE\xC4=1", utf8));
    EXPECT_EQ(utf8, "中文=1");
    EXPECT_FALSE(Gb18030ToUtf8("ab\xD6", utf8));  // cut short
    EXPECT_FALSE(Gb18030ToUtf8("\xFF\xFF", utf8));
}

TEST(TextUtf8, Utf16LeWritesCodeUnitsLowByteFirst) {
    using namespace std::string_literals;
    // Fields are std::string and literals holding zero bytes carry the s suffix; a plain literal
    // would end at its first zero byte. For the pair row, U+1F600 less 0x10000 is 0xF600: its
    // upper ten bits give D83D, its lower ten DE00, each written low byte first. A byte that
    // belongs to no valid character becomes U+FFFD, written FD FF.
    const struct {
        std::string utf8;
        std::string utf16le;
    } cases[] = {
        {"", ""},
        {"A\0"s, "A\0\0\0"s},                       // zero characters are kept
        {"\xC3\xA9", "\xE9\0"s},                    // two bytes
        {"照片", "\x67\x71\x47\x72"},               // three bytes
        {"\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s},  // a surrogate pair
        {"\xF4\x8F\xBF\xBF", "\xFF\xDB\xFF\xDF"},   // U+10FFFF
        {"\xFF"
         "a",
         "\xFD\xFF"
         "a\0"s},                                                  // a stray byte
        {"\xC0\xAF", "\xFD\xFF\xFD\xFF"},                          // overlong: each byte
        {"\xED\xA0\x80", "\xFD\xFF\xFD\xFF\xFD\xFF"},              // a surrogate: each byte
        {"\xF4\x90\x80\x80", "\xFD\xFF\xFD\xFF\xFD\xFF\xFD\xFF"},  // above U+10FFFF
        {"\xE7\x85"
         "b",
         "\xFD\xFF\xFD\xFF"
         "b\0"s},  // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16LeOfUtf8(c.utf8), c.utf16le) << c.utf8;
}

}  // namespace
