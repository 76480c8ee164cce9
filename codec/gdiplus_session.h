// The imaging session, the one held bitmap and its encodings into image bytes.
//
// Calling order: StartGdiPlus once; then any number of times one CreateGdiPlusBitmap
// followed by one or more EncodeGdiPlusBitmap; StopGdiPlus once at the end. Nothing here
// works outside a running session: without one CreateGdiPlusBitmap holds no bitmap and
// RotateImageFile writes nothing. No routine shows a message; failure is false or empty bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codec/records.h"
#include "platform/imaging/image.h"

// Encoder numbers: 1 BMP, 2 JPEG (the only one with a quality, 0 to 100), 3 GIF, 4 TIFF,
// 5 PNG.
enum EncoderFormat : int {
    kEncoderBmp = 1,
    kEncoderJpeg = 2,
    kEncoderGif = 3,
    kEncoderTiff = 4,
    kEncoderPng = 5,
};

// An encoder's 16-byte class identifier, in the byte order of a Windows GUID. All zero means
// no encoder.
using EncoderClsid = std::array<uint8_t, 16>;

void StartGdiPlus();
void StopGdiPlus();
bool GdiPlusSessionRunning();

// Releases what is held, then decodes a copy of `bytes` into the held bitmap. False for 4
// bytes or fewer (the previous bitmap is gone all the same), for bytes that are no picture
// and outside a session.
bool CreateGdiPlusBitmap(const imaging::Bytes& bytes);
void ReleaseGdiPlusBitmap();

// Releases what is held, then holds `pixels` themselves as the bitmap: what CreateGdiPlusBitmap
// of their 24-bit BMP bytes would hold (opaque pixels), without making the bytes and reading
// them back. No bytes stand behind such a bitmap (GdiPlusState.streamMemory stays empty).
// False, holding nothing, for a picture that is not complete and outside a session.
bool HoldGdiPlusBitmap(imaging::Image pixels);

// The held bitmap as a complete file of the given format (any number but 2 to 5 gives BMP).
// Only JPEG uses the quality: 100 when useQuality is false, else clamped to 0..100. Empty
// bytes when nothing is held. The held bitmap is not changed.
imaging::Bytes EncodeGdiPlusBitmap(int format, int quality, bool useQuality);

// The class identifier of the encoder for a format number; any number but 2 to 5 gives BMP's.
EncoderClsid GetEncoderClsid(int format);

// The 16 bytes of a class identifier written "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; all
// zero when the text is not one.
EncoderClsid ClsidFromString(std::string_view text);

// Encodes `image` with the encoder of `clsid`; `quality` (already 0..100) only for JPEG,
// null for the encoder's default. Empty bytes for an unknown or all-zero identifier and for
// any encoder failure.
imaging::Bytes EncodeWithEncoder(const EncoderClsid& clsid, const imaging::Image& image,
                                 const int* quality);

// UTF-8 text, up to its first zero character, as UTF-16LE code units with a terminating zero
// unit, as bytes ("abc" gives 61 00 62 00 63 00 00 00). Bytes that are not UTF-8 become
// U+FFFD.
imaging::Bytes ConvertAnsiToWide(std::string_view text);
