// What the camera benchmarks share.
#include "bench/bench_camera.h"

#include <unistd.h>

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench/process.h"
#include "camera/camera_window.h"
#include "camera/records.h"
#include "platform/imaging/encode.h"
#include "workspace/main_window.h"

namespace benchcamera {
namespace {

// Read by ChosenCamera. It is set for a child by RunOncePerCamera and in this process by
// UseTestPatternUnlessChosen.
constexpr const char* kSourceVariable = "PELMARO_CAMERA_SOURCE";
// The name of the camera a run per camera was started on, for its figures.
constexpr const char* kNameVariable = "PELMARO_BENCH_CAMERA";
// No frame rate here: StillSource puts these caps before imagefreeze and states the rate after it,
// while TestPatternCamera appends the rate itself.
constexpr const char* kRawCaps = "video/x-raw,format=YUY2,width=1280,height=720";
constexpr const char* kMjpegCaps = "image/jpeg,width=1280,height=720,framerate=30/1";

// The still photo as a live source of 1280 x 720 at 30 frames/s in `caps` (converted once,
// before it is held still, so that the camera costs next to nothing).
std::string StillSource(const std::string& photo, const char* caps) {
    // Everything before imagefreeze runs once for the single picture; the caps after it set the
    // rate at which that picture is repeated. The path goes into the pipeline text unquoted, so it
    // must contain no spaces.
    return "filesrc location=" + photo + " ! jpegdec ! videoconvert ! videoscale ! " + caps +
           " ! imagefreeze is-live=true ! video/x-raw,framerate=30/1";
}

// A person before a wall, lit from the upper left, as a webcam on a desk sees them.
void DrawPortrait(QImage& image) {
    // Coordinates are fixed for 1280 x 720, and each shape covers the ones drawn before it, so the
    // order runs from the wall forward to the face.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient wall(0, 0, 0, 720);
    wall.setColorAt(0, QColor(0xd2, 0xcb, 0xbd));
    wall.setColorAt(1, QColor(0x9c, 0x94, 0x86));
    p.fillRect(image.rect(), wall);
    QRadialGradient light(1060, 120, 520);
    light.setColorAt(0, QColor(255, 250, 235, 150));
    light.setColorAt(1, QColor(255, 250, 235, 0));
    p.fillRect(image.rect(), light);
    p.setBrush(QColor(0x6b, 0x4e, 0x36));  // a door frame and a shelf
    p.drawRect(90, 40, 34, 680);
    p.drawRect(300, 40, 34, 680);
    p.drawRect(90, 40, 244, 30);
    p.setBrush(QColor(0x8a, 0x7a, 0x66));
    p.drawRect(930, 430, 300, 22);
    p.setBrush(QColor(0x3f, 0x62, 0x8c));
    p.drawRect(960, 350, 40, 80);
    p.setBrush(QColor(0xa8, 0x3a, 0x32));
    p.drawRect(1010, 370, 30, 60);

    QLinearGradient shirt(0, 560, 0, 720);
    shirt.setColorAt(0, QColor(0x33, 0x4a, 0x78));
    shirt.setColorAt(1, QColor(0x1e, 0x2c, 0x4a));
    p.setBrush(shirt);
    // The centre lies below the picture: the top edge is at 840 - 270 = 570, so only the shoulders
    // show.
    p.drawEllipse(QPointF(640, 840), 340, 270);
    p.setBrush(QColor(0xc9, 0x98, 0x78));  // neck
    p.drawRect(585, 440, 110, 150);
    p.setBrush(QColor(0xf0, 0xf0, 0xec));  // collar
    p.drawPolygon(
        QPolygonF({{560, 575}, {640, 660}, {720, 575}, {690, 560}, {640, 610}, {590, 560}}));
    // The hair reaches up to y = 130 and the face, drawn later, only to 177, which leaves a cap of
    // hair above the forehead.
    p.setBrush(QColor(0x3a, 0x2a, 0x20));  // hair
    p.drawEllipse(QPointF(640, 235), 140, 105);
    QRadialGradient skin(600, 280, 210);
    skin.setColorAt(0, QColor(0xf6, 0xd5, 0xb6));
    skin.setColorAt(1, QColor(0xc8, 0x96, 0x74));
    p.setBrush(skin);
    p.drawEllipse(QPointF(515, 340), 22, 40);  // ears, then the face
    p.drawEllipse(QPointF(765, 340), 22, 40);
    p.drawEllipse(QPointF(640, 335), 122, 158);
    for (int side : {-1, 1}) {
        const double x = 640 + side * 48;
        p.setBrush(QColor(0xf4, 0xf2, 0xee));
        p.drawEllipse(QPointF(x, 320), 22, 11);
        p.setBrush(QColor(0x4a, 0x33, 0x22));
        p.drawEllipse(QPointF(x, 320), 9, 9);
        // The brow needs a pen, the eyes none. Without the reset after the line, the second eye
        // would get a thick outline.
        p.setPen(QPen(QColor(0x3a, 0x2a, 0x20), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x - 26, 292), QPointF(x + 22, 290));
        p.setPen(Qt::NoPen);
    }
    p.setPen(QPen(QColor(0xb5, 0x82, 0x66), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(640, 335), QPointF(628, 392));
    p.drawLine(QPointF(628, 392), QPointF(650, 394));
    p.setPen(QPen(QColor(0xa8, 0x4c, 0x4c), 8, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: 200 to
    // 340 degrees is the lower part of the ellipse, a smile.
    p.drawArc(QRectF(600, 405, 80, 36), 200 * 16, 140 * 16);
}

// A hash of a grid point, -1 to 1.
double GridNoise(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps, so the result depends on x, y and seed alone. Neighbouring cells
    // that ask for the same corner get the same value, with no table to keep.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits are scaled: 0 gives -1 and 65535 gives 65535 / 32767.5 - 1 = 1.
    return ((h ^ (h >> 16)) & 0xFFFF) / 32767.5 - 1.0;
}

// Smooth noise with features about `period` pixels wide, -1 to 1.
double ValueNoise(int x, int y, int period, uint32_t seed) {
    // Blends the four corners of the grid cell by the position inside it. With period 17, x = 20
    // lies in cell 1 at fx = 3/17. x and y must not be negative, or the remainder would be
    // negative too.
    const int gx = x / period, gy = y / period;
    const double fx = static_cast<double>(x % period) / period;
    const double fy = static_cast<double>(y % period) / period;
    const double top = GridNoise(gx, gy, seed) * (1 - fx) + GridNoise(gx + 1, gy, seed) * fx;
    const double bottom =
        GridNoise(gx, gy + 1, seed) * (1 - fx) + GridNoise(gx + 1, gy + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

// What makes it a photograph: the texture of skin, cloth and wall at two scales, and the
// sensor's grain, mostly in brightness, a little in each colour.
void AddTextureAndGrain(QImage& image) {
    // A fixed start gives the same grain in every run, so figures from different runs rest on the
    // same picture.
    uint32_t seed = 2024;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One step of a linear congruential generator. The top byte is used below because the
            // low bits of such a generator repeat after short cycles.
            seed = seed * 1664525u + 1013904223u;
            // Texture (at most 11 either way) and grain (-6 to 6) are shared by the three channels
            // and so change brightness; `own` (-2 to 2) is drawn per channel and shifts the
            // colour. Together they move a channel by at most 19.
            const double texture = 6 * ValueNoise(x, y, 3, 7) + 5 * ValueNoise(x, y, 17, 11);
            const double grain = static_cast<double>((seed >> 24) % 13) - 6;
            uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                seed = seed * 1664525u + 1013904223u;
                const double own = static_cast<double>((seed >> 24) % 5) - 2;
                // Without the clamp, a value above 255 or below 0 would spill into the
                // neighbouring channels when shifted back.
                const int v = std::clamp(
                    static_cast<int>(((row[x] >> shift) & 0xFF) + texture + grain + own), 0, 255);
                out |= static_cast<uint32_t>(v) << shift;
            }
            row[x] = out;
        }
    }
}

}  // namespace

CameraSource TestPatternCamera() {
    return {"test pattern, YUY2 1280 x 720 at 30 frames/s",
            std::string("videotestsrc is-live=true ! ") + kRawCaps + ",framerate=30/1"};
}

CameraSource StillPhotoCamera(const std::string& photo) {
    return {"photo, YUY2 1280 x 720 at 30 frames/s", StillSource(photo, kRawCaps)};
}

CameraSource StillPhotoMjpegCamera(const std::string& photo) {
    // jpegenc stands after imagefreeze, so it encodes each repeated frame; the conversion to I420
    // stands before it and is done once.
    return {"photo, MJPEG 1280 x 720 at 30 frames/s",
            StillSource(photo, "video/x-raw,format=I420,width=1280,height=720") +
                " ! jpegenc quality=85 ! " + kMjpegCaps};
}

CameraSource ChosenCamera() {
    const char* v = std::getenv(kSourceVariable);
    const char* name = std::getenv(kNameVariable);
    // The name is never empty, even with no camera chosen, so callers must test `source`, as
    // BenchBatchShot does.
    return {name ? std::string(name) : std::string(kSourceVariable) + " = " + (v ? v : ""),
            v ? v : ""};
}

// `folder` must end in "/", as ScratchFolder::path() does, because the file name is appended
// directly.
std::string WriteCameraPhoto(const std::string& folder) {
    QImage image(1280, 720, QImage::Format_RGB32);
    DrawPortrait(image);
    AddTextureAndGrain(image);
    imaging::Image picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.resize(static_cast<size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(&picture.pixels[static_cast<size_t>(y) * image.width()], image.scanLine(y),
                    static_cast<size_t>(image.width()) * 4);
    }
    const imaging::Bytes jpg = imaging::EncodeJpeg(picture, 90);
    const std::string path = folder + "camera-photo.jpg";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpg.data()), static_cast<std::streamsize>(jpg.size()));
    // Closing flushes the buffered bytes, so the test of `out` below also catches a write that
    // fails only then.
    out.close();
    if (jpg.empty() || !out) {
        std::fprintf(stderr, "pelmaro-bench: could not write %s\n", path.c_str());
        return {};
    }
    return path;
}

ScratchFolder::ScratchFolder(const char* name) {
    std::string pattern = std::string("/tmp/pelmaro-bench-") + name + "-XXXXXX";
    // mkdtemp writes the final name into the pattern itself. On failure path_ stays empty, which
    // callers must check and the destructor relies on.
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string UseSource(const std::string& source) {
    return std::string(kSourceVariable) + "=" + source;
}

// The children run the same subcommand with the source set, so BenchBatchShot measures there
// instead of starting further processes. A failed camera is counted and the next one still runs.
int RunOncePerCamera(int argc, char** argv, const std::vector<CameraSource>& cameras) {
    const std::vector<std::string> args(argv, argv + argc);
    int failures = 0;
    for (const CameraSource& camera : cameras) {
        // Text still buffered here would otherwise come out after whatever the child prints to the
        // same output.
        std::fflush(stdout);
        bench::Process run(
            bench::SelfPath(), args,
            {.env = {UseSource(camera.source), std::string(kNameVariable) + "=" + camera.name}});
        if (!run.Wait()) {
            std::printf("camera: %s: the run failed\n", camera.name.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

void UseTestPatternUnlessChosen() {
    if (!std::getenv(kSourceVariable))
        setenv(kSourceVariable, TestPatternCamera().source.c_str(), 1);
}

bool OpenCameraOnLiveSource() {
    LoadMainWindow();
    Main().menuShoot->trigger();
    // Checked straight after trigger(), with no wait. True means connected, not that a frame has
    // arrived: OpenBatchCamera waits for the first frame itself.
    if (CameraPreview.windowOpen == 1 &&
        Camera().拍照按钮->text() == QString::fromUtf8(kCaptionConnected)) {
        return true;
    }
    std::fprintf(stderr, "pelmaro-bench: the camera window did not connect the source\n");
    return false;
}

}  // namespace benchcamera
