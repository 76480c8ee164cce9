// .xls bytes through the workbook reader: the compound file and the BIFF8 records, every sheet
// into a table; from memory, and from a file as the program opens one (the sheets read
// through the workbook stream's sectors a window at a time).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/read_workbook.h"

namespace {

// The input as a file of its own, reopened by name.
const std::string& InputFile(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz.xls", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadEverySheet(
        sheets::OpenXlsBytes(std::string(reinterpret_cast<const char*>(data), size), FuzzLimits()));
    ReadEverySheet(sheets::OpenWorkbook(InputFile(data, size), FuzzLimits()));
    return 0;
}
