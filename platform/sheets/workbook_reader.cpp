// Opening a workbook: the format is told by the first bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/bytes/byte_reader.h"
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

// A file that is no compound file and starts with the BOF record of BIFF2, 3 or 4: a workbook
// of Excel 2.x to 4.0, stored as bare records.
bool IsBareOldBiff(const std::string& bytes) {
    bytes::ByteReader head{std::string_view(bytes)};
    const uint16_t type = head.Le16(), length = head.Le16();
    return head.ok() && (type == 0x0009 || type == 0x0209 || type == 0x0409) && length >= 4 &&
           length <= 16;
}

std::unique_ptr<WorkbookReader> Open(const std::string& path, const Limits& limits,
                                     OpenError& why) {
    // One read through the house's reader: a FIFO or a device named like a workbook is refused
    // at once, and a file past the limit is never read.
    std::string bytes;
    if (!ReadFile(path, bytes, limits.maxFileBytes)) {
        struct stat st;
        why = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<uint64_t>(st.st_size) > limits.maxFileBytes
                  ? OpenError::TooLarge
                  : OpenError::Unreadable;
        return nullptr;
    }
    const std::string_view magic = std::string_view(bytes).substr(0, 8);
    if (magic.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return OpenXlsxBytes(std::move(bytes), limits, &why);
    if (magic == std::string_view(kCompoundFileMagic, 8)) {
        // The sheets are read from the file itself, so the bytes need not stay in memory.
        const int fd = DescriptorOfReadFile(path, bytes.size());
        return OpenXlsFileBytes(std::move(bytes), limits, fd, why);
    }
    why = IsBareOldBiff(bytes) ? OpenError::OldFormat : OpenError::NotAWorkbook;
    return nullptr;
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path, const Limits& limits,
                                             OpenError* why) {
    OpenError reason = OpenError::None;
    auto book = Open(path, limits, reason);
    if (why) *why = book ? OpenError::None : reason;
    return book;
}

}  // namespace sheets
