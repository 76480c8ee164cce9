#include <string_view>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/image.h"

namespace imaging {

namespace {

// An icon directory: reserved 0, type 1 (icon) or 2 (cursor), at least one entry, and the
// first entry's reserved byte 0.
Format SniffIconDirectory(bytes::ByteReader file) {
    const uint16_t reserved = file.Le16(), type = file.Le16(), count = file.Le16();
    file.Skip(3);  // the first entry's width, height and colours
    const uint8_t entryReserved = file.U8();
    if (!file.ok() || !file.Has(12) || reserved != 0 || count == 0 || entryReserved != 0)
        return Format::None;
    if (type == 1) return Format::Ico;
    if (type == 2) return Format::Cur;
    return Format::None;
}

// A PCX header: maker 10, a known version, encoding 0 or 1, 1/2/4/8 bits per plane.
bool SniffPcx(bytes::ByteReader file) {
    if (!file.Has(128)) return false;
    const uint8_t maker = file.U8(), version = file.U8(), encoding = file.U8(), bits = file.U8();
    if (maker != 0x0A) return false;
    if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
    if (encoding > 1) return false;
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

}  // namespace

Format SniffFormat(const uint8_t* data, size_t size) {
    const bytes::ByteReader file(data, size);
    if (file.size() < 4) return Format::None;
    const auto starts = [&file](std::string_view magic) { return file.StartsWith(magic); };
    using namespace std::string_view_literals;
    if (starts("BM") && file.Has(14 + 12)) return Format::Bmp;
    if (starts("\xFF\xD8\xFF")) return Format::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n")) return Format::Png;
    if (starts("GIF87a") || starts("GIF89a")) return Format::Gif;
    if (starts("II*\0"sv) || starts("MM\0*"sv) || starts("II+\0"sv) || starts("MM\0+"sv))
        return Format::Tiff;
    const Format icon = SniffIconDirectory(file);
    if (icon != Format::None) return icon;
    if (SniffPcx(file)) return Format::Pcx;
    return Format::None;
}

}  // namespace imaging
