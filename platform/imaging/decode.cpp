#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/imaging/decode.h"
#include "platform/imaging/decoders.h"

namespace imaging {

namespace detail {

Image DecodeWithBudget(const uint8_t* data, size_t size, uint64_t maxPixels) {
    switch (SniffFormat(data, size)) {
    case Format::Bmp: return DecodeBmp(data, size, maxPixels);
    case Format::Jpeg: return DecodeJpeg(data, size, maxPixels);
    case Format::Png: return DecodePng(data, size, maxPixels);
    case Format::Gif: return DecodeGif(data, size, maxPixels);
    case Format::Tiff: return DecodeTiff(data, size, maxPixels);
    case Format::Ico:
    case Format::Cur: return DecodeIco(data, size, maxPixels);
    case Format::Pcx: return DecodePcx(data, size, maxPixels);
    case Format::None: break;
    }
    return Image{};
}

}  // namespace detail

Image Decode(const uint8_t* data, size_t size) {
    Image image = detail::DecodeWithBudget(data, size, kMaxDecodePixels);
    if (image.empty()) return Image{};
    return image;
}

bool ReadFileBytes(const std::string& path, Bytes& out) {
    out.clear();
    // Non-blocking so that a FIFO or device cannot hang the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    Bytes bytes;
    try {
        bytes.resize(static_cast<size_t>(st.st_size) + 1);  // room to see the end
        size_t done = 0;
        for (;;) {
            if (done == bytes.size()) bytes.resize(bytes.size() * 2);  // the file grew
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                return false;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return false;
    }
    ::close(fd);
    out.swap(bytes);
    return true;
}

Image DecodeFile(const std::string& path) {
    Bytes bytes;
    if (!ReadFileBytes(path, bytes)) return Image{};
    return Decode(bytes);
}

}  // namespace imaging
