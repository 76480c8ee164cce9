// Opening a workbook: the format is told by the first bytes.
#include <cstring>
#include <fstream>

#include "platform/sheets/sheets.h"
#include "platform/sheets/readers.h"

namespace sheets {

std::unique_ptr<WorkbookReader> OpenWorkbook(const std::string& path, const Limits& limits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    char head[8] = {};
    in.read(head, sizeof head);
    if (in.gcount() < 4) return nullptr;
    if (std::memcmp(head, "PK\x03\x04", 4) == 0) return OpenXlsxFile(path, limits);
    if (in.gcount() == 8 && std::memcmp(head, kCompoundFileMagic, 8) == 0) {
        return OpenXlsFile(path, limits);
    }
    return nullptr;
}

}  // namespace sheets
