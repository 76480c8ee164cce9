// .xlsx bytes through the workbook reader: the zip, its relationships, workbook, styles, shared
// strings and sheets, every sheet into a table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/read_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadEverySheet(sheets::OpenXlsxBytes(std::string(reinterpret_cast<const char*>(data), size),
                                         FuzzLimits()));
    return 0;
}
