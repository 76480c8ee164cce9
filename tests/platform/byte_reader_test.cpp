/*
 * Checks how ByteReader walks a run of bytes: a read moves the offset forward, and one that asks
 * for more than is left yields zero or nothing and leaves ok() false. Sub, At and From give
 * further readers over part of the same bytes; a Sub reader that runs out, or a refused At, leaves
 * the outer reader usable. Each test builds its own readers, so no position or failure passes
 * between tests.
 */
#include "platform/bytes/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace {

using bytes::ByteReader;

// Each byte holds its position plus one, so a wrong offset or byte order shows in the value read.
const std::vector<uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(ByteReaderTest, ReadsLittleAndBigEndianInOrder) {
    ByteReader r(kBytes.data(), kBytes.size());
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.Le16(), 0x0302);
    EXPECT_EQ(r.Be16(), 0x0405);
    EXPECT_EQ(r.Le32(), 0x09080706u);
    EXPECT_TRUE(r.ok());
    // 1 + 2 + 2 + 4 bytes use up all nine; reaching the end exactly is not a failure.
    EXPECT_TRUE(r.empty());
    ByteReader w(kBytes.data(), kBytes.size());
    EXPECT_EQ(w.Le64(), 0x0807060504030201ull);
    EXPECT_EQ(w.offset(), 8u);
}

TEST(ByteReaderTest, AShortReadReadsNothingAndFailsEveryLaterRead) {
    ByteReader r(kBytes.data(), 3);
    EXPECT_EQ(r.Le16(), 0x0201);
    EXPECT_EQ(r.Le32(), 0u);  // one byte left: refused, not read in part
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.U8(), 0);  // the byte that was left is not read either
    EXPECT_TRUE(r.Bytes(0).empty());
    EXPECT_FALSE(r.ok());
}

TEST(ByteReaderTest, LengthsAndOffsetsNeverWrapAround) {
    constexpr size_t kHuge = std::numeric_limits<size_t>::max();
    struct Case {
        const char* what;
        bool (*run)(ByteReader&);
    };
    // Each lambda tells whether the request was granted. From is asked for 10, one past the end
    // position 9, which is itself still allowed.
    const Case cases[] = {
        {"skip", [](ByteReader& r) { return r.Skip(kHuge); }},
        {"seek", [](ByteReader& r) { return r.Seek(kHuge); }},
        {"bytes", [](ByteReader& r) { return !r.Bytes(kHuge).empty(); }},
        {"sub", [](ByteReader& r) { return r.Sub(kHuge).ok(); }},
        {"at", [](ByteReader& r) { return r.At(2, kHuge).ok(); }},
        {"at far", [](ByteReader& r) { return r.At(kHuge, 2).ok(); }},
        {"from", [](ByteReader& r) { return r.From(kBytes.size() + 1).ok(); }},
    };
    for (const Case& c : cases) {
        ByteReader r(kBytes.data(), kBytes.size());
        // Puts the offset at 1, where an end computed as 1 + kHuge would wrap to 0 and seem to
        // fit.
        r.U8();
        EXPECT_FALSE(c.run(r)) << c.what;
    }
}

TEST(ByteReaderTest, ASubReaderEndsWhereItsBytesEnd) {
    ByteReader r(kBytes.data(), kBytes.size());
    r.U8();
    ByteReader record = r.Sub(2);
    EXPECT_EQ(r.offset(), 3u);
    EXPECT_EQ(record.Le16(), 0x0302);
    EXPECT_EQ(record.U8(), 0);  // byte 3 belongs to the outer reader
    EXPECT_FALSE(record.ok());
    EXPECT_TRUE(r.ok());

    ByteReader table = r.At(7, 2);
    EXPECT_EQ(table.Le16(), 0x0908);
    EXPECT_EQ(r.offset(), 3u);
    EXPECT_FALSE(r.At(8, 2).ok());
    EXPECT_TRUE(r.ok());  // a refused At leaves the reader as it was
    EXPECT_EQ(r.From(9).remaining(), 0u);
    EXPECT_TRUE(r.From(9).ok());
}

TEST(ByteReaderTest, ZeroBytesAreAlwaysThere) {
    ByteReader none;
    EXPECT_TRUE(none.Bytes(0).empty());
    EXPECT_TRUE(none.Sub(0).ok());
    EXPECT_TRUE(none.Skip(0));
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.Le16(), 0);
    EXPECT_FALSE(none.ok());
}

TEST(ByteReaderTest, CopyToZeroFillsWhatIsNotThere) {
    ByteReader r(kBytes.data(), 2);
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // Two of the four bytes exist, yet neither is copied: a partial copy would leave 0x01 and 0x02
    // in front.
    EXPECT_FALSE(r.CopyTo(out, 4));
    for (uint8_t b : out) EXPECT_EQ(b, 0);
}

TEST(ByteReaderTest, TextAndLookingAheadStayWithinTheBytes) {
    const std::string_view line = "key=value\nnext";
    ByteReader r(line);
    EXPECT_TRUE(r.StartsWith("key="));
    EXPECT_FALSE(r.StartsWith("key=value\nnext and more"));
    const size_t n = r.DistanceTo('\n');
    EXPECT_EQ(n, 9u);
    EXPECT_EQ(r.offset(), 0u);  // looking ahead reads nothing
    EXPECT_EQ(r.Text(n), "key=value");
    // Steps over the newline, leaving the four bytes of "next", so Text(5) asks for one too many.
    r.Skip(1);
    EXPECT_EQ(r.DistanceTo('\n'), 4u);  // none left: the rest
    EXPECT_EQ(r.Text(5), "");
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(ByteReader().StartsWith("x"));
    EXPECT_TRUE(ByteReader().StartsWith(""));
    EXPECT_EQ(ByteReader().DistanceTo('x'), 0u);
}

}  // namespace
