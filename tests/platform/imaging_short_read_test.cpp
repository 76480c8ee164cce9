// Headers that claim more bytes than they have: each decoder reads its header, tables and
// rows through the bounded reader, finds the read short and refuses the file, rather than
// reading past its end. Every case is a good file of the format with one thing cut or forged.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/imaging/decode.h"
#include "platform/imaging/decoders.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;
namespace detail = imaging::detail;

constexpr uint64_t kBudget = 1u << 20;

using Decoder = Image (*)(const uint8_t*, size_t, uint64_t);

Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// A BMP of the common picture with its size fields made to agree with `info` (the info
// header and whatever follows it up to the rows) and `rows`.
Bytes Bmp(const Bytes& info, const Bytes& rows) {
    Bytes b = {'B', 'M'};
    Put32(b, 14 + info.size() + rows.size());
    Put32(b, 0);
    Put32(b, 14 + info.size());
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// An info header of `size` bytes for a 1 x 1 picture at 32 bits with the given compression.
Bytes Info(uint32_t size, uint32_t compression) {
    Bytes b;
    Put32(b, size), Put32(b, 1), Put32(b, 1), Put16(b, 1), Put16(b, 32);
    Put32(b, compression);
    b.resize(size, 0);
    return b;
}

Bytes WithMasks(Bytes info, size_t count) {
    const uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    for (size_t i = 0; i < count; ++i) Put32(info, masks[i]);
    return info;
}

const Bytes kPixel32 = {0x10, 0x20, 0x30, 0xFF};

Bytes SetByte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

Bytes Set16At(Bytes b, size_t at, uint32_t v) {
    b[at] = v & 0xFF, b[at + 1] = (v >> 8) & 0xFF;
    return b;
}

Bytes Set32At(Bytes b, size_t at, uint32_t v) {
    Set32(b, at, v);
    return b;
}

// A PNG with one chunk of `declared` length holding `body`.
Bytes PngWithChunk(uint32_t declared, const Bytes& body) {
    Bytes b = MakePng(2, 2, kAlphaPixels);
    b.resize(b.size() - 12);  // without IEND
    for (int i = 3; i >= 0; --i) b.push_back((declared >> (8 * i)) & 0xFF);
    b.insert(b.end(), {'t', 'E', 'X', 't'});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(ImagingShortRead, HeadersThatClaimMoreThanTheFileHoldsAreRefused) {
    const Bytes bmp = MakeBmp({"24 bpp", 40, 24, 0, false, {}});
    const Bytes core = MakeBmp({"8 bpp core", 12, 8, 0, false, {}});
    const Bytes dibIcon =
        MakeIcon(1, {{2, 2, 32, IconDib(2, 2, 32, {kRed, kRed, kRed, kRed}, {0, 0, 0, 0})}});
    const Bytes pcx = MakePcx({"8 bit", 8, 1});
    const Bytes plainPcx = SetByte(MakePcx({"4 bit", 4, 1}), 2, 0);
    struct Case {
        const char* name;
        Decoder decode;
        Bytes bytes;
    };
    const Case cases[] = {
        // BMP and the bitmaps inside icons
        {"BMP: file header only", detail::DecodeBmp, Cut(bmp, 14)},
        {"BMP: info header cut inside its fields", detail::DecodeBmp, Cut(bmp, 14 + 30)},
        {"BMP: core header cut short", detail::DecodeBmp, Cut(core, 14 + 10)},
        {"BMP: header size beyond the file", detail::DecodeBmp,
         Set32At(Cut(bmp, 14 + 40), 14, 4000)},
        {"BMP: 52-byte header naming alpha bit fields it has no room for", detail::DecodeBmp,
         Bmp(Set32At(Info(52, 6), 40, 0xFF0000), kPixel32)},
        {"BMP: bit fields cut off after the header", detail::DecodeBmp,
         Cut(Bmp(WithMasks(Info(40, 3), 3), kPixel32), 14 + 40 + 8)},
        {"BMP: alpha bit fields cut off after the header", detail::DecodeBmp,
         Cut(Bmp(WithMasks(Info(40, 6), 4), {}), 14 + 40 + 12)},
        {"BMP: rows one byte short", detail::DecodeBmp, Cut(bmp, bmp.size() - 4)},
        {"BMP: pixel offset past the end", detail::DecodeBmp,
         Set32At(bmp, 10, static_cast<uint32_t>(bmp.size()))},
        // icons and cursors
        {"ICO: directory cut inside its header", detail::DecodeIco, Cut(dibIcon, 5)},
        {"ICO: directory cut inside its only entry", detail::DecodeIco, Cut(dibIcon, 6 + 15)},
        {"ICO: entry pointing past the end", detail::DecodeIco,
         Set32At(dibIcon, 6 + 12, static_cast<uint32_t>(dibIcon.size()))},
        {"ICO: bitmap rows cut short", detail::DecodeIco, Cut(dibIcon, 6 + 16 + 40 + 12)},
        // PCX
        {"PCX: header cut short", detail::DecodePcx, Cut(pcx, 100)},
        {"PCX: header with nothing after it", detail::DecodePcx, Cut(pcx, 128)},
        {"PCX: rows claiming more lines than the runs fill", detail::DecodePcx,
         Set16At(plainPcx, 10, 200)},
        {"PCX: a run's count byte last in the file", detail::DecodePcx,
         Bytes(pcx.begin(), pcx.begin() + 130)},
        // PNG's chunks, walked before libpng sees them
        {"PNG: chunk longer than the file", detail::DecodePng, PngWithChunk(1000, {'a', 0, 'b'})},
        {"PNG: chunk cut inside its CRC", detail::DecodePng, PngWithChunk(3, {'a', 0, 'b', 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.decode(c.bytes.data(), c.bytes.size(), kBudget).empty());
    }
    // The files the cases were cut from decode.
    for (const Bytes* whole : {&bmp, &core, &dibIcon, &pcx})
        EXPECT_FALSE(imaging::Decode(*whole).empty());
}

// A GIF's graphic control extension shorter than its four bytes names no transparent
// colour: its missing index byte is not read as colour 0.
TEST(ImagingShortRead, AShortGraphicControlExtensionNamesNoTransparentColour) {
    const Bytes gif = MakeGif(false);  // colour 0 transparent: odd rows end in white
    const Bytes control = {0x21, 0xF9, 4};
    const auto at = std::search(gif.begin(), gif.end(), control.begin(), control.end());
    ASSERT_NE(at, gif.end());
    Bytes shortControl(gif.begin(), at);
    shortControl.insert(shortControl.end(), {0x21, 0xF9, 3, 0x01, 0, 0, 0});  // no index
    shortControl.insert(shortControl.end(), at + 8, gif.end());
    ASSERT_EQ(imaging::Decode(gif).at(1, 1), kWhite);
    const Image decoded = imaging::Decode(shortControl);
    ASSERT_EQ(decoded.width, 2);
    EXPECT_EQ(decoded.at(1, 1), kBlack);
    EXPECT_EQ(decoded.at(1, 0), kBlue);
}

}  // namespace
