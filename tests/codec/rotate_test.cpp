// Turning an image file into another file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QImage>
#include <functional>
#include <string>

#include "codec/gdiplus_session.h"
#include "codec/rotate.h"
#include "common/program_records.h"
#include "common/test_support.h"
#include "platform/gui/drawing_panel.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

namespace {

using imaging::Image;

// Every pixel different, so any misplaced pixel shows.
Image Numbered(int width, int height) {
    // The column goes into bits 12 and up and the row into the low 12 bits, so (3, 5) becomes
    // 0xFF003005. Values stay distinct while both sides are at most 4096. The top byte is opaque
    // to match what decoding a 24-bit BMP returns.
    Image image = imaging::MakeImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = 0xFF000000u | static_cast<uint32_t>(x << 12 | y);
    return image;
}

// Gives each test a scratch folder and a started session. A failed assertion in SetUp keeps the
// test body from running, so no test goes on without its folder.
class RotateImage : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.ok());
        // RotateImageFile refuses to work outside the session, so it has to be open before a test
        // body runs.
        StartGdiPlus();
    }

    std::string Path(const std::string& name) const { return dir.File(name); }
    // Returns the full path, so a call can stand directly where a source path is expected.
    std::string Write(const std::string& name, const imaging::Bytes& bytes) const {
        testsupport::WriteBytes(Path(name), bytes);
        return Path(name);
    }

    testsupport::ScratchDir dir;
};

TEST_F(RotateImage, QuarterTurnsMoveEveryPixelExactly) {
    // Unequal sides make a turn that forgets to swap width and height fail on the size check.
    const int w = 300, h = 200;
    const Image picture = Numbered(w, h);
    const std::string source = Write("临时E.bmp", imaging::EncodeBmp24(picture));
    using Where = std::function<uint32_t(int x, int y)>;  // the source pixel shown at (x, y)
    // Clockwise: the top left of the result, (0, 0), shows source pixel (0, 199), the bottom left
    // corner.
    const Where quarter = [&](int x, int y) { return picture.at(y, h - 1 - x); };
    // Counter-clockwise: the top left of the result shows source pixel (299, 0), the top right
    // corner.
    const Where back = [&](int x, int y) { return picture.at(w - 1 - y, x); };
    const Where half = [&](int x, int y) { return picture.at(w - 1 - x, h - 1 - y); };
    const Where same = [&](int x, int y) { return picture.at(x, y); };
    // Angles outside a half turn must reduce to the same four cases: 450 and -270 equal 90, 270
    // equals -90, and -180 equals 180.
    const struct {
        float angle;
        int width, height;
        Where where;
    } cases[] = {
        {90, h, w, quarter},  {-90, h, w, back},     {180, w, h, half}, {0, w, h, same},
        {450, h, w, quarter}, {-270, h, w, quarter}, {270, h, w, back}, {-180, w, h, half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::string target = Path("临时F.bmp");
        ASSERT_TRUE(RotateImageFile(source, target, c.angle, 0xFFFFFF, kEncoderBmp, true));
        const Image turned = imaging::DecodeFile(target);
        ASSERT_EQ(turned.width, c.width);
        ASSERT_EQ(turned.height, c.height);
        // Mismatches are counted so that a wrong turn reports one number instead of up to 60,000
        // failures.
        int wrong = 0;
        for (int y = 0; y < turned.height; ++y)
            for (int x = 0; x < turned.width; ++x) wrong += turned.at(x, y) != c.where(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RotateImage, OtherAnglesGrowTheCanvasAndFillItsCorners) {
    const uint32_t green = 0xFF00A000u;
    // The canvas is the bounding box with fractions cut off, not rounded. For 100 x 80 by 30
    // degrees the width is 100 x 0.866 + 80 x 0.5 = 126.6, giving 126, and the height is 50 +
    // 69.28 = 119.28, giving 119.
    const struct {
        int width, height;
        float angle;
        // The background is a COLORREF with red in the lowest byte, while a decoded pixel has blue
        // there, so 0xFF0000 must appear as 0xFF0000FF, opaque blue.
        uint32_t background, corner;
        int canvasWidth, canvasHeight;
    } cases[] = {
        {100, 100, 45, 0xFFFFFF, 0xFFFFFFFFu, 141, 141},
        {100, 80, 45, 0xFFFFFF, 0xFFFFFFFFu, 127, 127},
        {100, 100, -45, 0x0000FF, 0xFFFF0000u, 141, 141},  // a COLORREF of red
        {100, 80, 30, 0xFF0000, 0xFF0000FFu, 126, 119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " by " +
                     std::to_string(c.angle));
        const std::string source =
            Write("source.bmp", imaging::EncodeBmp24(imaging::MakeImage(c.width, c.height, green)));
        const std::string target = Path("target.bmp");
        ASSERT_TRUE(RotateImageFile(source, target, c.angle, c.background, kEncoderBmp, true));
        const Image turned = imaging::DecodeFile(target);
        ASSERT_EQ(turned.width, c.canvasWidth);
        ASSERT_EQ(turned.height, c.canvasHeight);
        const int r = turned.width - 1, b = turned.height - 1;
        for (uint32_t corner : {turned.at(0, 0), turned.at(r, 0), turned.at(0, b), turned.at(r, b)})
            EXPECT_EQ(corner, c.corner);
        // The centre of the picture stays at the centre of the enlarged canvas, far from the
        // blended edge.
        EXPECT_EQ(turned.at(turned.width / 2, turned.height / 2), green);
        // The edge is drawn smoothly: some pixels lie between picture and background.
        bool blended = false;
        for (uint32_t p : turned.pixels) blended |= p != green && p != c.corner;
        EXPECT_TRUE(blended);
    }
}

TEST_F(RotateImage, DrawnTurnsGoTheSameWayAsQuarterTurns) {
    // A smooth picture: a slightly smaller angle, drawn, must look like the exact quarter
    // turn, so direction and centring of the drawn path are right.
    Image picture = imaging::MakeImage(60, 40);
    // Red rises by 4 a column and green by 6 a row, reaching 236 and 234, so both fit a byte. One
    // step is more than the tolerance of 3 used below, so a drawn picture that is a whole pixel
    // off fails.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.at(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 4 << 16 | y * 6 << 8);
    const std::string source = Write("smooth.bmp", imaging::EncodeBmp24(picture));
    for (float angle : {90.0f, -90.0f}) {
        SCOPED_TRACE(angle);
        ASSERT_TRUE(RotateImageFile(source, Path("exact.bmp"), angle, 0xFFFFFF, kEncoderBmp, true));
        // 89.991 degrees is no quarter turn, so the picture is drawn, yet the canvas keeps its
        // size: the width is 60 x 0.00016 + 40 = 40.009, cut to 40. That lets the two results be
        // compared pixel by pixel.
        ASSERT_TRUE(RotateImageFile(source, Path("drawn.bmp"), angle * 0.9999f, 0xFFFFFF,
                                    kEncoderBmp, true));
        const Image exact = imaging::DecodeFile(Path("exact.bmp"));
        const Image drawn = imaging::DecodeFile(Path("drawn.bmp"));
        ASSERT_EQ(drawn.width, exact.width);
        ASSERT_EQ(drawn.height, exact.height);
        // Away from the edges, where the drawn one blends into the background.
        for (int y = 2; y < exact.height - 2; ++y)
            for (int x = 2; x < exact.width - 2; ++x)
                for (int shift : {8, 16})
                    ASSERT_NEAR(static_cast<int>(exact.at(x, y) >> shift & 0xFF),
                                static_cast<int>(drawn.at(x, y) >> shift & 0xFF), 3)
                        << x << "," << y;
    }
}

TEST_F(RotateImage, WithoutAFormatTheSourcesOwnEncoderIsUsed) {
    const Image picture = Numbered(12, 9);
    const struct {
        const char* name;
        imaging::Bytes bytes;
        imaging::Format format;
    } cases[] = {
        {"a.png", imaging::EncodePng(picture), imaging::Format::Png},
        {"a.jpg", imaging::EncodeJpeg(picture, 90), imaging::Format::Jpeg},
        {"a.gif", imaging::EncodeGif(imaging::MakeImage(12, 9, 0xFF336699u)), imaging::Format::Gif},
        {"a.tif", imaging::EncodeTiff(picture), imaging::Format::Tiff},
        // Recognised by the bytes, not by the name.
        {"a.bmp", imaging::EncodePng(picture), imaging::Format::Png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target name has no extension, so the format found in the written file cannot have
        // come from it.
        const std::string target = Path("turned");
        // 9 is no encoder number and is refused when useFormat is true, as the failure cases below
        // show. Success here means that the number was ignored.
        ASSERT_TRUE(RotateImageFile(Write(c.name, c.bytes), target, 90, 0xFFFFFF, 9, false));
        const imaging::Bytes written = testsupport::ReadBytes(target);
        EXPECT_EQ(imaging::SniffFormat(written.data(), written.size()), c.format);
        const Image turned = imaging::Decode(written);
        // Only the swapped sides are checked, because JPEG does not keep the numbered pixels
        // exactly.
        EXPECT_EQ(turned.width, 9);
        EXPECT_EQ(turned.height, 12);
    }
}

TEST_F(RotateImage, FailuresWriteNothingAndKeepAnExistingTarget) {
    const std::string source = Write("source.bmp", imaging::EncodeBmp24(Numbered(10, 6)));
    const std::string junk = Write("junk.bmp", imaging::Bytes(64, 'x'));
    const imaging::Bytes previous = {'o', 'l', 'd'};
    // The first two cases have a good source and a bad number; the others have a valid number, so
    // each refusal has a single cause.
    const struct {
        const char* why;
        std::string source;
        int format;
        bool useFormat;
    } cases[] = {
        {"no such encoder", source, 9, true},
        {"no encoder number", source, 0, true},
        {"missing source", Path("missing.bmp"), kEncoderBmp, true},
        {"source is no picture", junk, kEncoderBmp, true},
        {"source is no picture, own format", junk, kEncoderBmp, false},
        {"source is a folder", dir.Folder().toStdString(), kEncoderBmp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case runs twice: with a target that does not exist, which must not be created, and
        // with an existing one, which must keep its bytes.
        EXPECT_FALSE(
            RotateImageFile(c.source, Path("new.bmp"), 90, 0xFFFFFF, c.format, c.useFormat));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("new.bmp"))));
        // The old target is written anew for each case, so the comparison does not depend on what
        // an earlier case did to it.
        const std::string kept = Write("kept.bmp", previous);
        EXPECT_FALSE(RotateImageFile(c.source, kept, 90, 0xFFFFFF, c.format, c.useFormat));
        EXPECT_EQ(testsupport::ReadBytes(kept), previous);
    }
    // A target that cannot be written.
    EXPECT_FALSE(
        RotateImageFile(source, Path("no/such/folder/t.bmp"), 90, 0xFFFFFF, kEncoderBmp, true));
    // Outside the session.
    StopGdiPlus();
    // The source and the arguments are good ones, so the stopped session is what makes this fail.
    EXPECT_FALSE(RotateImageFile(source, Path("new.bmp"), 90, 0xFFFFFF, kEncoderBmp, true));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("new.bmp"))));
}

// A translucent source is drawn over the requested background, not over white.
TEST_F(RotateImage, TranslucentSourceShowsTheBackgroundColour) {
    QImage picture(8, 6, QImage::Format_ARGB32);
    // The hidden colour under the zero alpha is blue, so a turn that ignored alpha would show blue
    // where the red background is expected.
    picture.fill(qRgba(0, 0, 255, 0));                                          // transparent
    for (int x = 0; x < 8; ++x) picture.setPixel(x, 0, qRgba(0, 0, 255, 255));  // opaque blue
    for (int x = 0; x < 8; ++x) picture.setPixel(x, 1, qRgba(0, 0, 255, 128));  // half blue
    const std::string source = Path("translucent.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(source)));
    const uint32_t red = 0x0000FF;  // COLORREF
    for (const float angle : {90.0f, 45.0f}) {
        SCOPED_TRACE(angle);
        const std::string target = Path("turned.bmp");
        ASSERT_TRUE(RotateImageFile(source, target, angle, red, kEncoderBmp, true));
        const Image turned = imaging::DecodeFile(target);
        ASSERT_FALSE(turned.empty());
        const Image& t = turned;
        // This QImage only wraps the decoded pixels without copying them, so turned must outlive
        // it. A row is four bytes a pixel with no padding.
        const QImage shown(reinterpret_cast<const uchar*>(t.pixels.data()), t.width, t.height,
                           t.width * 4, QImage::Format_RGB32);
        // At 90 degrees the canvas is 6 x 8 and its centre (3, 4) shows source pixel (4, 2), below
        // the two blue rows. At 45 degrees the centre of the canvas is still the centre of the
        // source.
        const QRgb centre = shown.pixel(t.width / 2, t.height / 2);  // a transparent pixel
        EXPECT_GT(qRed(centre), 240);
        EXPECT_LT(qBlue(centre), 15);
        EXPECT_LT(qGreen(centre), 15);
        // Single pixels can be predicted only for the quarter turn; at 45 degrees the thin rows
        // blend with their surroundings.
        if (angle == 90.0f) {
            // Row 0 of the source is column h-1 of the turned picture; row 1 is column h-2.
            EXPECT_EQ(shown.pixel(t.width - 1, 3), qRgb(0, 0, 255));
            // Alpha 128 over red leaves 255 x 127 / 255 = 127 of the red and adds 128 of blue. The
            // tolerance of 2 allows for rounding.
            const QRgb half = shown.pixel(t.width - 2, 3);
            EXPECT_NEAR(qRed(half), 127, 2);
            EXPECT_NEAR(qBlue(half), 128, 2);
            EXPECT_EQ(qGreen(half), 0);
        }
    }
    // Opening a picture still draws its transparency over white.
    const Image opened = imaging::DecodeFile(source);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.at(3, 4), 0xFFFFFFFFu);
}

// The target is replaced through the house's one writer: a link stays a link to the turned
// picture, and a replaced file keeps its owner and group.
TEST_F(RotateImage, TargetIsReplacedThroughTheOneWriter) {
    const std::string source = Write("临时E.bmp", imaging::EncodeBmp24(Numbered(4, 3)));
    const std::string real = Write("real.bmp", {'o', 'l', 'd'});
    const std::string link = Path("临时F.bmp");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // The target is ours (a link never leads a write to somebody else's file), in a group
    // we may not be in.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(real.c_str(), static_cast<uid_t>(-1), 4321), 0);
    }

    ASSERT_TRUE(RotateImageFile(source, link, 90, 0xFFFFFF, kEncoderBmp, true));
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const Image turned = imaging::DecodeFile(real);
    EXPECT_EQ(turned.width, 3);
    EXPECT_EQ(turned.height, 4);
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    if (root) EXPECT_EQ(st.st_gid, 4321u);
}

// A caller that has just written the source from its picture hands the picture over: the
// turned canvas it gets back, and the target written, are exactly what turning the file
// gives, for shapes that fill the turn's tiles partly, odd row lengths, and alpha bytes the
// source format does not carry.
TEST_F(RotateImage, AHandedOverPictureTurnsLikeItsFile) {
    const struct { int width, height; } shapes[] = {{1, 1}, {5, 3}, {2, 7}, {131, 67}};
    for (const auto& shape : shapes) {
        QImage picture(shape.width, shape.height, QImage::Format_RGB32);
        for (int y = 0; y < shape.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            // Column, row and a small checksum occupy separate bits: (x + y) % 7 is at most 6 and
            // stays below the row's lowest bit. The top byte is left 0, which Format_RGB32
            // ignores, so copying it unchanged into the canvas would differ from the opaque pixels
            // decoded from the file.
            for (int x = 0; x < shape.width; ++x)
                row[x] = static_cast<uint32_t>(x << 16 | y << 4 | (x + y) % 7);
        }
        const std::string source = Write("临时E.bmp", gui::BmpFileOf(picture));
        // 30 degrees is the one angle here that leaves corners to fill. The three bytes of
        // 0xFF8040 differ, so exchanged colour channels would show there.
        for (const float angle : {90.0f, -90.0f, 180.0f, 0.0f, 30.0f}) {
            SCOPED_TRACE(testing::Message()
                         << shape.width << "x" << shape.height << " by " << angle);
            ASSERT_TRUE(
                RotateImageFile(source, Path("from file.bmp"), angle, 0xFF8040, kEncoderBmp, true));
            const Image fromFile = imaging::DecodeFile(Path("from file.bmp"));
            // The scratch flag must not alter the result: both the canvas and the written file are
            // compared for either value.
            for (const bool scratch : {false, true}) {
                // A new canvas for each call, so pixels left from the previous pass cannot make
                // the comparison succeed.
                Image turned;
                ASSERT_TRUE(RotateImageFile(source, Path("临时F.bmp"), angle, 0xFF8040, kEncoderBmp,
                                            true, RotateHandOff{&picture, &turned, scratch}));
                EXPECT_EQ(turned.width, fromFile.width);
                EXPECT_EQ(turned.height, fromFile.height);
                EXPECT_EQ(turned.pixels, fromFile.pixels);
                EXPECT_EQ(testsupport::ReadBytes(Path("临时F.bmp")),
                          testsupport::ReadBytes(Path("from file.bmp")));
            }
        }
    }
}

// Without a format the source's own one would have to be read: refused, and the caller's
// canvas of an earlier turn is not left standing for a failed one.
TEST_F(RotateImage, AHandOverFailsWithoutAFormatOrAPicture) {
    // The pixel values are never set, since the test looks at the refusals and not at a picture.
    const QImage picture(4, 3, QImage::Format_RGB32);
    const QImage none;
    const std::string source = Write("临时E.bmp", gui::BmpFileOf(picture));
    // The canvas starts out filled, so finding it empty afterwards proves that the failed call
    // cleared it.
    Image turned = Numbered(2, 2);
    EXPECT_FALSE(RotateImageFile(source, Path("临时F.bmp"), 90, 0xFFFFFF, kEncoderBmp, false,
                                 RotateHandOff{&picture, &turned}));
    EXPECT_TRUE(turned.empty());
    turned = Numbered(2, 2);
    // The source file on disk is a good one, yet a null picture is refused and the file is not
    // read in its place.
    EXPECT_FALSE(RotateImageFile(source, Path("临时F.bmp"), 90, 0xFFFFFF, kEncoderBmp, true,
                                 RotateHandOff{&none, &turned}));
    EXPECT_TRUE(turned.empty());
    EXPECT_NE(access(Path("临时F.bmp").c_str(), F_OK), 0);
}

// A picture large enough to be turned in bands on several threads, with a band cut short at
// the bottom: every pixel lands where it belongs, both ways.
TEST_F(RotateImage, APhotoTurnedInBandsMissesNoPixel) {
    // Both sides are below 4096, so column and row fit their 12 bits and all 3,150,000 pixels
    // differ.
    const int w = 1500, h = 2100;
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(x << 12 | y);
    }
    const std::string source = Write("临时E.bmp", gui::BmpFileOf(picture));
    for (const float angle : {90.0f, -90.0f}) {
        SCOPED_TRACE(angle);
        Image turned;
        ASSERT_TRUE(RotateImageFile(source, Path("临时F.bmp"), angle, 0xFFFFFF, kEncoderBmp, true,
                                    RotateHandOff{&picture, &turned, true}));
        ASSERT_EQ(turned.width, h);
        ASSERT_EQ(turned.height, w);
        int wrong = 0;
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x) {
                // The same mappings as quarter and back in the test of exact turns: at 90 degrees
                // the top left shows (0, 2099), at -90 degrees (1499, 0).
                const QPoint from = angle > 0 ? QPoint(y, h - 1 - x) : QPoint(w - 1 - y, x);
                wrong += turned.at(x, y) != static_cast<uint32_t>(picture.pixel(from));
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
