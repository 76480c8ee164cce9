// Hostile files that declare huge pictures in a few bytes: every decoder finds out that the
// file cannot hold the pixels it declares before it allocates them. The largest single
// allocation made while decoding is watched through the program-wide operator new.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {
std::atomic<size_t> gLargestAllocation{0};

void Note(size_t bytes) {
    size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
    while (bytes > seen &&
           !gLargestAllocation.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
    }
}

void* Allocate(size_t bytes) {
    Note(bytes);
    return std::malloc(bytes ? bytes : 1);
}

void* AllocateAligned(size_t bytes, std::align_val_t align) {
    Note(bytes);
    const size_t a = static_cast<size_t>(align);
    const size_t rounded = ((bytes ? bytes : 1) + a - 1) / a * a;  // aligned_alloc's rule
    return std::aligned_alloc(a, rounded);
}
}  // namespace

// Every form of the global operator new and delete is replaced, so that each allocation is
// released by the same allocator that made it (malloc and free), whichever form a library
// calls.
void* operator new(size_t bytes) {
    if (void* p = Allocate(bytes)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new(size_t bytes, std::align_val_t align) {
    if (void* p = AllocateAligned(bytes, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes, std::align_val_t align) { return operator new(bytes, align); }
void* operator new(size_t bytes, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(bytes, align);
}
void* operator new[](size_t bytes, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(bytes, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace imaging_test;

void Put16Be(Bytes& b, uint32_t v) {
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}
void Put32Be(Bytes& b, uint32_t v) {
    Put16Be(b, v >> 16);
    Put16Be(b, v & 0xFFFF);
}

constexpr uint32_t kSide = 16384;  // 16384 x 16384 pixels: 1 GB held as 32-bit pixels

// A GIF89a of the given logical screen with one frame of w x h at (left, top) whose image
// data is a single pixel of colour 0 (codes clear, 0, end), no colour tables.
Bytes Gif(uint32_t screen, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, screen);
    Put16(b, screen);
    b.insert(b.end(), {0, 0, 0});
    b.push_back(0x2C);
    Put16(b, left);
    Put16(b, top);
    Put16(b, w);
    Put16(b, h);
    b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return b;
}

// A run-length PCX of 8 bits in one plane declaring kSide x kSide, with `data` bytes after
// its header.
Bytes Pcx(size_t data) {
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
    b[8] = b[10] = (kSide - 1) & 0xFF;
    b[9] = b[11] = (kSide - 1) >> 8;
    b[65] = 1;
    b[66] = kSide & 0xFF, b[67] = kSide >> 8;
    b.resize(128 + data, 0xC1);  // runs of one
    return b;
}

// A device-independent bitmap header of kSide x kSide at 24 bits (icon: doubled height).
Bytes DibHeader(bool icon) {
    Bytes b;
    Put32(b, 40);
    Put32(b, kSide);
    Put32(b, icon ? 2 * kSide : kSide);
    Put16(b, 1);
    Put16(b, 24);
    b.resize(40, 0);
    return b;
}

Bytes Bmp() {
    Bytes b = {'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 54);
    const Bytes dib = DibHeader(false);
    b.insert(b.end(), dib.begin(), dib.end());
    b.resize(b.size() + 64, 0x80);
    return b;
}

void Chunk(Bytes& b, const char* type, const Bytes& body) {
    Put32Be(b, static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    b.insert(b.end(), typed.begin(), typed.end());
    Put32Be(b, Crc32(typed.data(), typed.size()));
}

// A PNG declaring kSide x kSide RGBA with a few bytes of compressed data.
Bytes Png() {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32Be(ihdr, kSide);
    Put32Be(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(b, "IHDR", ihdr);
    Chunk(b, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    Chunk(b, "IEND", {});
    return b;
}

Bytes Icon(const Bytes& payload) {
    Bytes b = {0, 0, 1, 0, 1, 0};
    b.insert(b.end(), {0, 0, 0, 0, 1, 0, 32, 0});
    Put32(b, static_cast<uint32_t>(payload.size()));
    Put32(b, 22);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

TEST(ImagingDecodeHostile, HugeDeclaredPicturesAreRefusedBeforeTheirPixelsAreAllocated) {
    Bytes iconDib = DibHeader(true);
    iconDib.resize(iconDib.size() + 64, 0x80);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"PCX of 192 bytes", Pcx(64)},
        {"GIF frame with no pixel data", Gif(kSide, 0, 0, kSide, kSide)},
        {"BMP with 64 bytes of rows", Bmp()},
        {"icon bitmap with 64 bytes of rows", Icon(iconDib)},
        {"icon PNG with 9 bytes of data", Icon(Png())},
        {"PNG with 9 bytes of data", Png()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLargestAllocation = 0;
        EXPECT_TRUE(imaging::Decode(c.bytes).empty());
        EXPECT_LT(gLargestAllocation.load(), size_t{1} << 20);
    }
}

TEST(ImagingDecodeHostile, AGifIsItsFirstFrameNotItsLogicalScreen) {
    struct Case {
        const char* name;
        uint32_t screen, left, top;
    };
    const Case cases[] = {
        {"16384 square screen, frame at the origin", kSide, 0, 0},
        {"16384 square screen, frame far inside", kSide, 9000, 12000},
        {"frame past a small screen", 4, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Gif(c.screen, c.left, c.top, 1, 1);
        gLargestAllocation = 0;
        const Image image = imaging::Decode(bytes);
        EXPECT_LT(gLargestAllocation.load(), size_t{1} << 20);
        ASSERT_EQ(image.width, 1);
        ASSERT_EQ(image.height, 1);
        EXPECT_EQ(image.at(0, 0), kBlack);
    }
}

// Every input that ever made a decoder fault (fuzz/regressions/, one folder per fuzz target)
// decodes without fault, through the program's own entry points: the file (open, drop) and
// the bytes by content (the clipboard). The sanitizer build of the tests sees any read past
// a buffer. Those named here also give the picture they should.
TEST(ImagingDecodeHostile, EveryFuzzRegressionInputDecodesWithoutFault) {
    struct Expected {
        const char* file;
        int width, height;  // 0 x 0: no picture
    };
    const Expected expected[] = {
        // Bitmap headers of 52 bytes whose compression names an alpha mask they cannot hold.
        {"decode/bmp_hdr52_alphabitfields.bmp", 0, 0},
        {"decode/ico_dib_masks.ico", 0, 0},
        {"clipboard_bmp/clipboard_dib_masks.bin", 0, 0},
    };
    const std::filesystem::path root = PELMARO_SOURCE_DIR "/fuzz/regressions";
    size_t seen = 0;
    for (const char* target : {"decode", "clipboard_bmp"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / target)) {
            if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
            const std::string name = std::string(target) + "/" + entry.path().filename().string();
            SCOPED_TRACE(name);
            const Image fromFile = imaging::DecodeFile(entry.path().string());
            Bytes bytes;
            ASSERT_TRUE(imaging::ReadFileBytes(entry.path().string(), bytes));
            const Image withAlpha = imaging::DecodeKeepingAlpha(bytes);
            EXPECT_EQ(fromFile.width, withAlpha.width);
            EXPECT_EQ(fromFile.height, withAlpha.height);
            for (const Expected& e : expected) {
                if (name != e.file) continue;
                ++seen;
                EXPECT_EQ(fromFile.width, e.width);
                EXPECT_EQ(fromFile.height, e.height);
            }
        }
    }
    EXPECT_EQ(seen, std::size(expected)) << "an input named here is missing from " << root;
}

}  // namespace
