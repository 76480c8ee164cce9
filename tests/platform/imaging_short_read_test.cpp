// Headers that claim more bytes than they have: each decoder reads its header, tables and
// rows through the bounded reader, finds the read short and refuses the file, rather than
// reading past its end. Every case is a good file of the format with one thing cut or forged.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
         BmpFile(Set32At(Info(52, 6), 40, 0xFF0000), kPixel32)},
        {"BMP: bit fields cut off after the header", detail::DecodeBmp,
         Cut(BmpFile(WithMasks(Info(40, 3), 3), kPixel32), 14 + 40 + 8)},
        {"BMP: alpha bit fields cut off after the header", detail::DecodeBmp,
         Cut(BmpFile(WithMasks(Info(40, 6), 4), {}), 14 + 40 + 12)},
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

// The most memory, in MB, that decoding `bytes` made resident, measured in a child process
// of its own (its high-water mark reset at the start); -1 when it could not be measured.
double DecodePeakMb(const Bytes& bytes, bool& refused) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);  // resets VmHWM to what is resident now
            std::fclose(clear);
        }
        const auto kb = [](const char* field) {
            long value = -1;
            if (FILE* f = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (std::strncmp(line, field, std::strlen(field)) == 0)
                        value = std::atol(line + std::strlen(field));
                std::fclose(f);
            }
            return value;
        };
        const long before = kb("VmRSS:");
        const bool empty = imaging::Decode(bytes).empty();
        const double result[2] = {(kb("VmHWM:") - before) / 1024.0, empty ? 1.0 : 0.0};
        (void)!write(fds[1], result, sizeof result);
        _exit(0);
    }
    close(fds[1]);
    double result[2] = {-1, 0};
    if (pid < 0 || read(fds[0], result, sizeof result) != sizeof result) result[0] = -1;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    refused = result[1] != 0;
    return result[0];
}

// Files of a few hundred bytes that claim a 16000 x 16000 picture: each format's decoder
// finds that its bytes cannot hold that many pixels and refuses the file before allocating
// them (a picture of 16000 x 16000 is 977 MB).
TEST(ImagingShortRead, ASmallFileClaimingAHugePictureCostsLittleMemory) {
    constexpr uint32_t kSide = 16000;
    Bytes pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
    pcx[8] = pcx[10] = (kSide - 1) & 0xFF, pcx[9] = pcx[11] = (kSide - 1) >> 8;
    pcx[66] = kSide & 0xFF, pcx[67] = kSide >> 8;
    pcx.resize(900, 0xFF);  // runs of 63
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(gif, kSide), Put16(gif, kSide);
    gif.insert(gif.end(), {0, 0, 0, 0x2C, 0, 0, 0, 0});
    Put16(gif, kSide), Put16(gif, kSide);
    gif.insert(gif.end(), {0, 2});
    for (int i = 0; i < 3; ++i) {
        gif.push_back(255);
        gif.insert(gif.end(), 255, 0x44);
    }
    gif.insert(gif.end(), {0, 0x3B});
    Bytes png = MakePng(1, 1, {0, 0, 0, 255});  // its header made to say kSide x kSide
    for (size_t at : {16u, 20u}) png[at + 2] = kSide >> 8, png[at + 3] = kSide & 0xFF;
    const uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = (crc >> (24 - 8 * i)) & 0xFF;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"baseline JPEG", WithFrameSize(MakeFlatJpeg({8, 8, 1, 1, 1, false}), kSide, kSide)},
        {"progressive JPEG", WithFrameSize(MakeFlatJpeg({16, 16, 3, 2, 2, true}), kSide, kSide)},
        {"uncompressed TIFF", ClaimingTiff(kSide, kSide, 8, COMPRESSION_NONE, Bytes(100, 0))},
        {"PackBits TIFF", ClaimingTiff(kSide, kSide, 8, COMPRESSION_PACKBITS, Bytes(400, 0x81))},
        {"Deflate TIFF", ClaimingTiff(kSide, kSide, 8, COMPRESSION_ADOBE_DEFLATE, Bytes(600, 0))},
        {"LZW TIFF", ClaimingTiff(kSide, kSide, 8, COMPRESSION_LZW, Bytes(600, 0))},
        {"fax TIFF", ClaimingTiff(kSide, kSide, 1, COMPRESSION_CCITTFAX4, Bytes(600, 0))},
        {"PNG", png},
        {"GIF", gif},
        {"PCX", pcx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1024u);
        bool refused = false;
        const double peak = DecodePeakMb(c.bytes, refused);
        ASSERT_GE(peak, 0);
        EXPECT_TRUE(refused);
        EXPECT_LT(peak, 100) << "MB";
    }
}

}  // namespace
