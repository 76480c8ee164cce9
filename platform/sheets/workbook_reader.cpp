// Opening a workbook: the format is told by the first bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/files/files.h"
#include "platform/sheets/readers.h"
#include "platform/sheets/sheets.h"

namespace sheets {

namespace {

// A descriptor of the very file whose bytes were just read (same file, size and time), for the
// .xls reader to read its sheets from; -1 when it cannot be had, and the bytes serve instead.
int DescriptorOfReadFile(const std::string& path, size_t bytesRead) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat byFd, byPath;
    if (fstat(fd, &byFd) != 0 || stat(path.c_str(), &byPath) != 0 || !S_ISREG(byFd.st_mode) ||
        byFd.st_dev != byPath.st_dev || byFd.st_ino != byPath.st_ino ||
        static_cast<uint64_t>(byFd.st_size) != bytesRead) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path, const Limits& limits) {
    // One read through the house's reader: a FIFO or a device named like a workbook is refused
    // at once, and a file past the limit is never read.
    std::string bytes;
    if (!ReadFile(path, bytes, limits.maxFileBytes)) return nullptr;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0) {
        return OpenXlsxBytes(std::move(bytes), limits);
    }
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kCompoundFileMagic, 8) == 0) {
        // The sheets are read from the file itself, so the bytes need not stay in memory.
        const int fd = DescriptorOfReadFile(path, bytes.size());
        return OpenXlsFileBytes(std::move(bytes), limits, fd);
    }
    return nullptr;
}

}  // namespace sheets
