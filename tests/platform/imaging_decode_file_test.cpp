// Decoding Recognition by first bytes, and reading pictures from files.
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/imaging/decode.h"
#include "platform/imaging_test_files.h"

namespace {

using namespace imaging_test;

// Checks that content alone decides how a picture is read, first on byte arrays and then on disk.
// The first test feeds short signatures to the sniffer and expects the decoder to refuse whatever
// the sniffer does not recognise. The second reads a misnamed bitmap, a directory, a pipe, a
// missing file and an empty file, passing the same output buffer to each read.
TEST(ImagingDecodeSniff, FirstBytesDecideTheFormat) {
    struct Case {
        std::vector<uint8_t> bytes;
        Format want;
    };
    // Padding to 160 bytes keeps length from deciding the result: 'B', 'M' is a bitmap when padded
    // and nothing when left at two bytes.
    auto pad = [](std::vector<uint8_t> b) {
        b.resize(160, 0);
        return b;
    };
    const Case cases[] = {
        {pad({'B', 'M'}), Format::Bmp},
        {pad({0xFF, 0xD8, 0xFF, 0xE0}), Format::Jpeg},
        {pad({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), Format::Png},
        {pad({'G', 'I', 'F', '8', '7', 'a'}), Format::Gif},
        {pad({'G', 'I', 'F', '8', '9', 'a'}), Format::Gif},
        {pad({'I', 'I', 42, 0}), Format::Tiff},
        {pad({'M', 'M', 0, 42}), Format::Tiff},
        {pad({0, 0, 1, 0, 1, 0}), Format::Ico},
        {pad({0, 0, 2, 0, 1, 0}), Format::Cur},
        {pad({0, 0, 1, 0, 0, 0}), Format::None},  // an icon directory with no images
        {pad({0x0A, 5, 1, 8}), Format::Pcx},
        {pad({0x0A, 5, 1, 3}), Format::None},  // no PCX has 3 bits per plane
        {pad({'G', 'I', 'F', '9', '0', 'a'}), Format::None},
        {{'B', 'M'}, Format::None},  // too short to be a bitmap
        {{}, Format::None},
        {pad({'h', 'e', 'l', 'l', 'o'}), Format::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imaging::SniffFormat(c.bytes.data(), c.bytes.size()), c.want)
            << "first byte " << (c.bytes.empty() ? -1 : c.bytes[0]);
        if (c.want == Format::None) {
            EXPECT_TRUE(imaging::Decode(c.bytes).empty());
        }
    }
}

TEST(ImagingDecodeFile, ReadsByContentNotByNameAndRefusesWhatIsNoFile) {
    const std::string dir = ::testing::TempDir() + "/imaging_decode_file";
    std::filesystem::create_directories(dir);
    const std::string misnamed = dir + "/photo.jpg";  // BMP bytes under a JPEG name
    const Bytes bmp = MakeBmp({"", 40, 24, 0, false, {}});
    testsupport::WriteBytes(misnamed, bmp);
    EXPECT_EQ(imaging::DecodeFile(misnamed).pixels, Expected(6));
    Bytes read;
    EXPECT_TRUE(imaging::ReadFileBytes(misnamed, read));
    EXPECT_EQ(read, bmp);

    // The buffer still holds the bitmap from the successful read, so this also proves that a
    // failed read empties it.
    EXPECT_FALSE(imaging::ReadFileBytes(dir, read));
    EXPECT_TRUE(read.empty());
    const std::string fifo = dir + "/pipe.bmp";  // nobody writes: must not hang
    // Opening a pipe for reading normally blocks until a writer appears, so a plain open would
    // stall the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(imaging::ReadFileBytes(fifo, read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(imaging::ReadFileBytes(dir + "/missing.bmp", read));
    EXPECT_TRUE(imaging::DecodeFile(dir + "/missing.bmp").empty());
    const std::string emptyFile = dir + "/empty.png";
    testsupport::WriteBytes(emptyFile, {});
    // An empty file is a successful read of zero bytes, unlike the missing one; only decoding it
    // yields no picture.
    EXPECT_TRUE(imaging::ReadFileBytes(emptyFile, read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(imaging::DecodeFile(emptyFile).empty());
    // Removes the pipe too; mkfifo fails on an existing path, so a leftover would break the next
    // run.
    std::filesystem::remove_all(dir);
}

}  // namespace
