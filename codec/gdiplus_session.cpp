#include "codec/gdiplus_session.h"

#include <new>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/text/text.h"

namespace {

// The session's own bookkeeping: the token of the running session, 0 when none runs.
uintptr_t g_runningToken = 0;
// Not reset by a stop, so successive sessions get successive tokens: 1, then 2.
uintptr_t g_lastToken = 0;

// The JPEG quality the encoder uses when it is given none.
constexpr int kDefaultJpegQuality = 75;

// The order must follow EncoderFormat, because entries are looked up at format number minus 1:
// PNG, number 5, is at index 4.
constexpr const char* kEncoderClsidTexts[] = {
    "{557CF400-1A04-11D3-9A73-0000F81EF32E}",  // 1 BMP
    "{557CF401-1A04-11D3-9A73-0000F81EF32E}",  // 2 JPEG
    "{557CF402-1A04-11D3-9A73-0000F81EF32E}",  // 3 GIF
    "{557CF405-1A04-11D3-9A73-0000F81EF32E}",  // 4 TIFF
    "{557CF406-1A04-11D3-9A73-0000F81EF32E}",  // 5 PNG
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The identifiers of the encoders 1 to 5, parsed once.
const std::array<EncoderClsid, 5>& EncoderIds() {
    // Filled on the first call; the language makes this initialisation happen once even when
    // threads arrive together.
    static const std::array<EncoderClsid, 5> ids = [] {
        std::array<EncoderClsid, 5> parsed{};
        for (size_t i = 0; i < parsed.size(); ++i)
            parsed[i] = ClsidFromString(kEncoderClsidTexts[i]);
        return parsed;
    }();
    return ids;
}

// The encoder number of a class identifier, 0 for none.
int EncoderOf(const EncoderClsid& clsid) {
    for (int format = kEncoderBmp; format <= kEncoderPng; ++format)
        if (clsid == EncoderIds()[format - 1]) return format;
    return 0;
}

}  // namespace

// A second start without a stop only replaces the token: the held bitmap stays, and a single stop
// then ends the session.
void StartGdiPlus() {
    GdiPlusState.token = ++g_lastToken;
    g_runningToken = GdiPlusState.token;
}

void StopGdiPlus() {
    // A repeated stop does nothing, since the first one zeroes g_runningToken. A token changed in
    // GdiPlusState also leaves the session and its bitmap in place.
    if (g_runningToken == 0 || GdiPlusState.token != g_runningToken) return;
    // What the session made ends with it.
    ReleaseGdiPlusBitmap();
    g_runningToken = 0;
}

bool GdiPlusSessionRunning() { return g_runningToken != 0; }

bool CreateGdiPlusBitmap(const imaging::Bytes& bytes) {
    ReleaseGdiPlusBitmap();
    if (bytes.size() <= 4) return false;
    try {
        GdiPlusState.streamMemory = bytes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // From here a false result still leaves the stream flag and the copied bytes set; the next
    // create or release clears them.
    GdiPlusState.stream = true;
    if (!GdiPlusSessionRunning()) return false;
    imaging::Image image = imaging::Decode(GdiPlusState.streamMemory);
    if (image.empty()) return false;
    GdiPlusState.bitmap = std::make_unique<imaging::Image>(std::move(image));
    return true;
}

bool HoldGdiPlusBitmap(imaging::Image pixels) {
    ReleaseGdiPlusBitmap();
    if (!pixels.complete() || !GdiPlusSessionRunning()) return false;
    try {
        GdiPlusState.bitmap = std::make_unique<imaging::Image>(std::move(pixels));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ReleaseGdiPlusBitmap() {
    GdiPlusState.bitmap.reset();
    GdiPlusState.stream = false;
    // Swapping with a temporary gives the memory back, where clear() could keep the capacity.
    imaging::Bytes().swap(GdiPlusState.streamMemory);
}

imaging::Bytes EncodeGdiPlusBitmap(int format, int quality, bool useQuality) {
    if (!GdiPlusState.bitmap || !GdiPlusSessionRunning()) return {};
    // The order matters: the override to 100 comes first, then the clamp, so a requested 130
    // becomes 100 and -5 becomes 0. Formats other than JPEG get a null quality below.
    if (!useQuality) quality = 100;
    if (quality < 0) quality = 0;
    if (quality > 100) quality = 100;
    const EncoderClsid clsid = GetEncoderClsid(format);
    return EncodeWithEncoder(clsid, *GdiPlusState.bitmap,
                             format == kEncoderJpeg ? &quality : nullptr);
}

EncoderClsid GetEncoderClsid(int format) {
    // The lower bound is JPEG because 1 ends as BMP either way; the index below thus stays within
    // 0 to 4.
    if (format < kEncoderJpeg || format > kEncoderPng) format = kEncoderBmp;
    return EncoderIds()[format - 1];
}

EncoderClsid ClsidFromString(std::string_view text) {
    EncoderClsid zero{};
    // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return zero;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return zero;
    uint8_t digits[16];
    size_t n = 0;
    // Each pass takes two hex digits as one byte, the extra ++i stepping over the second. The
    // closing brace is never read as a digit, and n == 16 is tested before the write so that
    // `digits` cannot overflow.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '-') {
            if (i != 9 && i != 14 && i != 19 && i != 24) return zero;
            continue;
        }
        const int hi = HexDigit(text[i]);
        const int lo = i + 1 < text.size() - 1 ? HexDigit(text[i + 1]) : -1;
        if (hi < 0 || lo < 0 || n == 16) return zero;
        digits[n++] = static_cast<uint8_t>(hi * 16 + lo);
        ++i;
    }
    if (n != 16) return zero;
    // The first three groups are little-endian numbers; the last two are plain bytes.
    EncoderClsid id{};
    // Text starting "557CF400" is read as 55 7C F4 00 and stored as 00 F4 7C 55.
    id[0] = digits[3], id[1] = digits[2], id[2] = digits[1], id[3] = digits[0];
    id[4] = digits[5], id[5] = digits[4];
    id[6] = digits[7], id[7] = digits[6];
    for (int i = 8; i < 16; ++i) id[i] = digits[i];
    return id;
}

imaging::Bytes EncodeWithEncoder(const EncoderClsid& clsid, const imaging::Image& image,
                                 const int* quality) {
    switch (EncoderOf(clsid)) {
    case kEncoderBmp:
        return imaging::EncodeBmp24(image);
    case kEncoderJpeg:
        return imaging::EncodeJpeg(image, quality ? *quality : kDefaultJpegQuality);
    case kEncoderGif:
        return imaging::EncodeGif(image);
    case kEncoderTiff:
        return imaging::EncodeTiff(image);
    case kEncoderPng:
        return imaging::EncodePng(image);
    default:
        return {};
    }
}

imaging::Bytes ConvertAnsiToWide(std::string_view text) {
    // With no zero character find gives npos, and substr then takes the whole text. Empty text
    // still yields the two bytes of the terminator.
    const std::string wide = Utf16LeOfUtf8(text.substr(0, text.find('\0')));
    imaging::Bytes out(wide.begin(), wide.end());
    out.push_back(0);
    out.push_back(0);
    return out;
}
