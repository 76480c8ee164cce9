// Opening a workbook: the format is told by the first bytes.
#include <cstring>
#include <utility>

#include "platform/files/files.h"
#include "platform/sheets/sheets.h"
#include "platform/sheets/readers.h"

namespace sheets {

std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path, const Limits& limits) {
    // One read through the house's reader: a FIFO or a device named like a workbook is refused
    // at once, and a file past the limit is never read.
    std::string bytes;
    if (!ReadFile(path, bytes, limits.maxFileBytes)) return nullptr;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0) {
        return OpenXlsxBytes(std::move(bytes), limits);
    }
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kCompoundFileMagic, 8) == 0) {
        return OpenXlsFileBytes(std::move(bytes), limits);
    }
    return nullptr;
}

}  // namespace sheets
