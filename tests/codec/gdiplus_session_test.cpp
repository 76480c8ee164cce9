// The imaging session, the held bitmap and its encodings.
#include <gtest/gtest.h>

#include <string>

#include "codec/gdiplus_session.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

#include "common/program_records.h"
#include "common/test_photos.h"

namespace {

using imaging::Bytes;

using testsupport::Photo;
using GdiPlusSessionLifetime = testsupport::ProgramTest;

// The tests of this fixture begin with the session started and no bitmap held, so each one has to
// call CreateGdiPlusBitmap(bmp) before it can expect an encoding.
class GdiPlusSession : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        StartGdiPlus();
    }

    // The photo must stay declared above bmp: members are initialised in declaration order, and
    // bmp is encoded from it.
    const imaging::Image photo = Photo(40, 30);
    const Bytes bmp = imaging::EncodeBmp24(photo);
};

TEST_F(GdiPlusSession, RefusedBytesLeaveNoBitmapEvenIfOneWasHeld) {
    // No bytes at all, two fragments that stop just after the BM signature, and 100 bytes without
    // a signature.
    const Bytes refused[] = {{}, {'B', 'M', 0, 0}, {'B', 'M', 1, 2, 3}, Bytes(100, 0x55)};
    for (const Bytes& bytes : refused) {
        SCOPED_TRACE(bytes.size());
        // A good bitmap is held and shown to encode first, so the empty result at the end of the
        // pass comes from the refusal and not from an earlier pass.
        ASSERT_TRUE(CreateGdiPlusBitmap(bmp));
        ASSERT_FALSE(EncodeGdiPlusBitmap(kEncoderPng, 0, false).empty());
        EXPECT_FALSE(CreateGdiPlusBitmap(bytes));
        EXPECT_EQ(GdiPlusState.bitmap, nullptr);
        EXPECT_TRUE(EncodeGdiPlusBitmap(kEncoderPng, 0, false).empty());
    }
}

TEST_F(GdiPlusSession, FormatNumberChoosesTheEncoder) {
    ASSERT_TRUE(CreateGdiPlusBitmap(bmp));
    // Numbers 1 to 5 each choose their own format; 7, 0 and -1 name none and fall back to BMP.
    const struct {
        int format;
        imaging::Format file;
    } cases[] = {
        {1, imaging::Format::Bmp},  {2, imaging::Format::Jpeg}, {3, imaging::Format::Gif},
        {4, imaging::Format::Tiff}, {5, imaging::Format::Png},  {7, imaging::Format::Bmp},
        {0, imaging::Format::Bmp},  {-1, imaging::Format::Bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const Bytes file = EncodeGdiPlusBitmap(c.format, 0, false);
        EXPECT_EQ(imaging::SniffFormat(file.data(), file.size()), c.file);
        const imaging::Image back = imaging::Decode(file);
        EXPECT_EQ(back.width, 40);
        EXPECT_EQ(back.height, 30);
    }
    // The fallback must give the same bytes as encoding the photo directly, not merely a file with
    // a BMP signature.
    EXPECT_EQ(EncodeGdiPlusBitmap(7, 0, false), imaging::EncodeBmp24(photo));
}

TEST_F(GdiPlusSession, JpegQualityIsClampedAndOnlyUsedWhenAskedFor) {
    ASSERT_TRUE(CreateGdiPlusBitmap(bmp));
    // 150 is cut to 100 and -5 raised to 0. With useQuality false the 37 is ignored and 100 is
    // used.
    const struct {
        int quality;
        bool useQuality;
        int used;
    } cases[] = {{150, true, 100}, {-5, true, 0},    {37, false, 100},
                 {37, true, 37},   {100, true, 100}, {0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.quality) + (c.useQuality ? " used" : " ignored"));
        // Comparing whole files also requires that the photo's pixels came through the BMP and the
        // held bitmap unchanged.
        EXPECT_EQ(EncodeGdiPlusBitmap(kEncoderJpeg, c.quality, c.useQuality),
                  imaging::EncodeJpeg(photo, c.used));
    }
    // The held bitmap is encoded again and again, each result its own.
    const Bytes best = EncodeGdiPlusBitmap(kEncoderJpeg, 100, true);
    const Bytes least = EncodeGdiPlusBitmap(kEncoderJpeg, 0, true);
    EXPECT_LT(least.size(), best.size());
    EXPECT_EQ(EncodeGdiPlusBitmap(kEncoderJpeg, 100, true), best);
}

TEST_F(GdiPlusSessionLifetime, NothingWorksOutsideTheSession) {
    const Bytes bmp = imaging::EncodeBmp24(Photo(8, 8));
    EXPECT_TRUE(EncodeGdiPlusBitmap(kEncoderBmp, 0, false).empty());
    EXPECT_FALSE(CreateGdiPlusBitmap(bmp));

    StartGdiPlus();
    EXPECT_NE(GdiPlusState.token, 0u);
    EXPECT_TRUE(EncodeGdiPlusBitmap(kEncoderBmp, 0, false).empty());  // nothing held yet
    ASSERT_TRUE(CreateGdiPlusBitmap(bmp));
    // Stopping with a bitmap held drops it, and the bytes accepted a moment ago are now refused,
    // so the closed session is the cause.
    StopGdiPlus();
    EXPECT_TRUE(EncodeGdiPlusBitmap(kEncoderBmp, 0, false).empty());
    EXPECT_FALSE(CreateGdiPlusBitmap(bmp));
}

TEST(GdiPlusEncoderClsid, IdentifiersInGuidByteOrder) {
    // The first three groups are stored low byte first, the rest as written: 557CF401 becomes 01
    // F4 7C 55 and 11D3 becomes D3 11, while 9A73 stays 9A 73.
    const EncoderClsid jpeg = {0x01, 0xF4, 0x7C, 0x55, 0x04, 0x1A, 0xD3, 0x11,
                               0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};
    EXPECT_EQ(GetEncoderClsid(2), jpeg);
    EXPECT_EQ(GetEncoderClsid(5)[0], 0x06);
    EXPECT_EQ(GetEncoderClsid(9), GetEncoderClsid(1));
    EXPECT_EQ(GetEncoderClsid(0), GetEncoderClsid(1));
    EXPECT_EQ(ClsidFromString("{557cf401-1a04-11d3-9a73-0000f81ef32e}"), jpeg);
    // Empty, without braces, with a G as the last digit, and with the first hyphen one place too
    // far right at an unchanged length: each gives the value-initialised identifier.
    for (const char* bad :
         {"", "557CF401-1A04-11D3-9A73-0000F81EF32E", "{557CF401-1A04-11D3-9A73-0000F81EF32G}",
          "{557CF4011-A04-11D3-9A73-0000F81EF32E}"})
        EXPECT_EQ(ClsidFromString(bad), EncoderClsid{}) << bad;
}

TEST(GdiPlusConvertAnsiToWide, Utf8BecomesZeroTerminatedUtf16le) {
    // Each unit is written low byte first, so U+7167 gives 67 71. A byte that cannot be decoded
    // becomes U+FFFD, stored as FD FF; the two bytes of the cut-short character give two of them.
    const struct {
        std::string text;
        Bytes wide;
    } cases[] = {
        {"abc", {0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
        {"", {0, 0}},
        {"照片", {0x67, 0x71, 0x47, 0x72, 0, 0}},
        {std::string("a\0b", 3), {0x61, 0, 0, 0}},             // ends at the first zero
        {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},  // a surrogate pair
        {"\xFF"
         "a",
         {0xFD, 0xFF, 0x61, 0, 0, 0}},                 // not UTF-8
        {"\xE7\x85", {0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},  // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertAnsiToWide(c.text), c.wide) << c.text;
}

}  // namespace
