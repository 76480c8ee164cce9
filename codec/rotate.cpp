#include "codec/rotate.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "codec/gdiplus_session.h"
#include "platform/files/files.h"
#include "platform/imaging/decode.h"

namespace {

constexpr double kPi = 3.1415926535;

// The encoder number matching a source's own file format; 0 for none.
int EncoderForSource(imaging::Format format) {
    switch (format) {
    case imaging::Format::Bmp:
        return kEncoderBmp;
    case imaging::Format::Jpeg:
        return kEncoderJpeg;
    case imaging::Format::Gif:
        return kEncoderGif;
    case imaging::Format::Tiff:
        return kEncoderTiff;
    case imaging::Format::Png:
        return kEncoderPng;
    default:
        return 0;
    }
}

// A whole number of quarter turns clockwise, 0 to 3; -1 when the angle is not one.
int QuarterTurns(float angle) {
    if (!std::isfinite(angle) || std::fmod(angle, 90.0f) != 0.0f) return -1;
    const double turns = std::fmod(static_cast<double>(angle) / 90.0, 4.0);
    return (static_cast<int>(turns) + 4) % 4;
}

// One pixel with straight alpha drawn over an opaque background pixel.
uint32_t OverBackground(uint32_t argb, uint32_t background) {
    const uint32_t a = argb >> 24;
    if (a == 0xFF) return argb;
    if (a == 0) return background;
    const auto mix = [a](uint32_t c, uint32_t under) {
        const uint32_t t = c * a + under * (255u - a) + 128u;
        return (t + (t >> 8)) >> 8;
    };
    return imaging::Opaque(mix((argb >> 16) & 0xFF, (background >> 16) & 0xFF),
                           mix((argb >> 8) & 0xFF, (background >> 8) & 0xFF),
                           mix(argb & 0xFF, background & 0xFF));
}

// The pixels to turn: `height` rows of `width` colours, each row `stride` colours after the
// one before; `opaque` when the alpha bytes are to be read as 0xFF.
struct SourcePixels {
    const uint32_t* data = nullptr;
    int width = 0;
    int height = 0;
    size_t stride = 0;
    bool opaque = false;
};

// Moves the pixels of source rows y0 to y1 (not included) onto `canvas`, turned by `turns`
// quarter turns clockwise, as `colour` gives them. A half turn or none keeps the rows; a
// quarter turn makes each source column a canvas row, done in square tiles so that the column
// reads stay in the cache.
template <typename Colour>
void TurnRows(const SourcePixels& source, int y0, int y1, int turns, imaging::Image& canvas,
              Colour colour) {
    const int w = source.width, h = source.height;
    const size_t canvasWidth = static_cast<size_t>(canvas.width);
    uint32_t* const out = canvas.pixels.data();
    if (turns % 2 == 0) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = source.data + static_cast<size_t>(y) * source.stride;
            if (turns == 0) {
                uint32_t* dst = out + static_cast<size_t>(y) * canvasWidth;
                for (int x = 0; x < w; ++x) dst[x] = colour(row[x]);
            } else {
                uint32_t* dst = out + static_cast<size_t>(h - 1 - y) * canvasWidth + (w - 1);
                for (int x = 0; x < w; ++x) dst[-x] = colour(row[x]);
            }
        }
        return;
    }
    constexpr int kTile = 64;
    for (int t0 = y0; t0 < y1; t0 += kTile) {
        const int t1 = std::min(y1, t0 + kTile);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(w, x0 + kTile);
            for (int x = x0; x < x1; ++x) {
                const uint32_t* column = source.data + x;
                if (turns == 1) {  // source (x, y) to canvas (h - 1 - y, x)
                    uint32_t* dst = out + static_cast<size_t>(x) * canvasWidth + (h - 1);
                    for (int y = t0; y < t1; ++y)
                        dst[-y] = colour(column[static_cast<size_t>(y) * source.stride]);
                } else {  // source (x, y) to canvas (y, w - 1 - x)
                    uint32_t* dst = out + static_cast<size_t>(w - 1 - x) * canvasWidth;
                    for (int y = t0; y < t1; ++y)
                        dst[y] = colour(column[static_cast<size_t>(y) * source.stride]);
                }
            }
        }
    }
}

// TurnRows over the whole source: a photo in bands of rows on several threads, each band
// writing canvas pixels of its own.
template <typename Colour>
void TurnPixels(const SourcePixels& source, int turns, imaging::Image& canvas, Colour colour) {
    constexpr size_t kPixelsPerThread = size_t{1} << 20;
    constexpr int kBandRows = 64;
    const size_t pixels = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const int bands = (source.height + kBandRows - 1) / kBandRows;
    const int threads = static_cast<int>(
        std::min({hardware, size_t{8}, pixels / kPixelsPerThread, static_cast<size_t>(bands)}));
    if (threads <= 1) {
        TurnRows(source, 0, source.height, turns, canvas, colour);
        return;
    }
    const int rowsEach = (bands + threads - 1) / threads * kBandRows;
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads && t * rowsEach < source.height; ++t) {
        const int y0 = t * rowsEach, y1 = std::min(source.height, y0 + rowsEach);
        try {
            helpers.emplace_back(
                [=, &source, &canvas] { TurnRows(source, y0, y1, turns, canvas, colour); });
        } catch (const std::system_error&) {  // no thread to be had: this one does that band
            TurnRows(source, y0, y1, turns, canvas, colour);
        }
    }
    TurnRows(source, 0, std::min(source.height, rowsEach), turns, canvas, colour);
    for (std::thread& helper : helpers) helper.join();
}

// Moves every pixel of `source` onto `canvas` (filled with the opaque background), turned by
// `turns` quarter turns clockwise; translucent pixels are drawn over the background.
void TurnByQuarters(const SourcePixels& source, int turns, uint32_t background,
                    imaging::Image& canvas) {
    if (source.opaque) {
        TurnPixels(source, turns, canvas, [](uint32_t p) { return p | 0xFF000000u; });
    } else {
        TurnPixels(source, turns, canvas,
                   [background](uint32_t p) { return OverBackground(p, background); });
    }
}

// Draws `source` turned by `angle` about its centre, centred on `canvas`, antialiased.
bool DrawTurned(const SourcePixels& source, float angle, uint32_t background,
                imaging::Image& canvas) {
    const int w = source.width, h = source.height;
    QImage picture(reinterpret_cast<const uchar*>(source.data), w, h,
                   static_cast<qsizetype>(source.stride) * 4, QImage::Format_ARGB32);
    if (source.opaque) {  // painting reads the alpha bytes even of RGB32, so they are set
        picture = QImage(w, h, QImage::Format_ARGB32);
        if (picture.isNull()) return false;
        for (int y = 0; y < h; ++y) {
            const uint32_t* from = source.data + static_cast<size_t>(y) * source.stride;
            auto* to = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < w; ++x) to[x] = from[x] | 0xFF000000u;
        }
    }
    QImage surface(canvas.width, canvas.height, QImage::Format_RGB32);
    if (surface.isNull()) return false;
    surface.fill(QColor::fromRgba(background));
    {
        QPainter painter(&surface);
        if (!painter.isActive()) return false;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Each step applies to the picture before the ones above it: centre to the origin,
        // turn, back, then onto the canvas centre.
        QTransform transform;
        transform.translate((canvas.width - w) / 2.0f, (canvas.height - h) / 2.0f);
        transform.translate(w / 2.0f, h / 2.0f);
        transform.rotate(angle);
        transform.translate(-w / 2.0f, -h / 2.0f);
        painter.setWorldTransform(transform);
        painter.drawImage(QRectF(0, 0, w, h), picture);
    }
    for (int y = 0; y < canvas.height; ++y)
        std::memcpy(&canvas.at(0, y), surface.constScanLine(y),
                    static_cast<size_t>(canvas.width) * 4);
    return true;
}

}  // namespace

bool RotateImageFile(const std::string& sourcePath, const std::string& targetPath, float angle,
                     uint32_t backgroundColour, int format, bool useFormat) {
    return RotateImageFile(sourcePath, targetPath, angle, backgroundColour, format, useFormat,
                           RotateHandOff{});
}

bool RotateImageFile(const std::string& sourcePath, const std::string& targetPath, float angle,
                     uint32_t backgroundColour, int format, bool useFormat,
                     const RotateHandOff& handOff) {
    if (handOff.turned) *handOff.turned = imaging::Image{};
    if (!GdiPlusSessionRunning()) return false;

    imaging::Bytes bytes;
    imaging::Image decoded;
    QImage held;
    SourcePixels source;
    if (handOff.source) {
        held = handOff.source->convertToFormat(QImage::Format_RGB32);
        if (!held.isNull())
            source = {reinterpret_cast<const uint32_t*>(held.constBits()), held.width(),
                      held.height(), static_cast<size_t>(held.bytesPerLine()) / 4, true};
    } else {
        // Transparency is kept, so that it shows the requested background, not white.
        if (imaging::ReadFileBytes(sourcePath, bytes)) decoded = imaging::DecodeKeepingAlpha(bytes);
        if (!decoded.empty())
            source = {decoded.pixels.data(), decoded.width, decoded.height,
                      static_cast<size_t>(decoded.width), false};
    }

    EncoderClsid encoder{};
    if (useFormat) {
        if (format >= kEncoderBmp && format <= kEncoderPng) encoder = GetEncoderClsid(format);
    } else {
        const int own = EncoderForSource(imaging::SniffFormat(bytes.data(), bytes.size()));
        if (own != 0) encoder = GetEncoderClsid(own);
    }
    if (encoder == EncoderClsid{} || source.data == nullptr) return false;

    const double w = source.width, h = source.height;
    const double rad = static_cast<double>(angle) * kPi / 180.0;
    const double across = std::fabs(h * std::sin(rad)) + std::fabs(w * std::cos(rad));
    const double down = std::fabs(h * std::cos(rad)) + std::fabs(w * std::sin(rad));
    if (!std::isfinite(across) || !std::isfinite(down) || across >= 2147483648.0 ||
        down >= 2147483648.0)
        return false;
    const int canvasWidth = static_cast<int>(across), canvasHeight = static_cast<int>(down);

    const uint32_t r = backgroundColour & 0xFF, g = (backgroundColour >> 8) & 0xFF,
                   b = (backgroundColour >> 16) & 0xFF;
    const uint32_t fill = 0xFF000000u | (r << 16) | (g << 8) | b;
    imaging::Image canvas = imaging::MakeImage(canvasWidth, canvasHeight, fill);
    if (canvas.empty()) return false;

    const int turns = QuarterTurns(angle);
    const bool exact =
        turns >= 0 &&
        ((turns % 2 == 0 && canvasWidth == source.width && canvasHeight == source.height) ||
         (turns % 2 == 1 && canvasWidth == source.height && canvasHeight == source.width));
    if (exact) {
        TurnByQuarters(source, turns, fill, canvas);
    } else if (!DrawTurned(source, angle, fill, canvas)) {
        return false;
    }

    const imaging::Bytes encoded = EncodeWithEncoder(encoder, canvas, nullptr);
    if (encoded.empty()) return false;
    const bool written = handOff.scratchTarget ? ReplaceScratchFile(targetPath, encoded)
                                               : WriteFileAtomically(targetPath, encoded);
    if (!written) return false;
    if (handOff.turned) *handOff.turned = std::move(canvas);
    return true;
}
