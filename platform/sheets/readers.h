// Inside platform/sheets: the two format readers and the compound file beneath the .xls one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheets/sheets.h"

namespace sheets {

// The first 8 bytes of an OLE2 compound file (.xls).
inline constexpr char kCompoundFileMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// An ISO 8601 date "2024-03-07", optionally with "T08:05:09" or " 08:05:09" (fractions of a
// second kept), as an OLE date; false when it is none.
bool OleDateOfIso(std::string_view text, double& oleDate);

// A whole .xls file; its workbook stream is taken out of these bytes in place when it lies in
// one piece. With `fd` (an open descriptor of the same file, taken over: closed by the reader
// or here), the bytes are let go as soon as the stream's sectors are known, and the sheets are
// read from the file through them, a window at a time.
std::unique_ptr<WorkbookReader> OpenXlsFileBytes(std::string bytes, const Limits& limits, int fd,
                                                 OpenError& why);

// Where a stream of a compound file lies: the file offset of each of its sectors, in order.
struct StreamSectors {
    uint64_t size = 0;
    size_t sectorSize = 512;
    std::vector<uint64_t> offsets;
};
// The sectors of a stream held in the file's regular sectors, found as TakeCompoundStream finds
// it. False as TakeCompoundStream, and for a stream small enough to lie in the mini stream.
bool LocateCompoundStream(std::string_view file, const std::vector<std::u16string>& names,
                          uint64_t maxBytes, StreamSectors& where);

// Whether the bytes are a compound file whose directory holds a stream of this name.
bool CompoundFileHasStream(std::string_view file, const std::u16string& name);

// Replaces the file's bytes by one stream of this OLE2 compound file, found by name among the
// directory's stream entries ("Workbook", then "Book"); in place when the stream lies in one
// piece in the file, as writers usually leave it. False when the file is malformed: chains that
// loop, leave the file or are shorter than the stream's size, or a stream larger than maxBytes.
bool TakeCompoundStream(std::string& file, const std::vector<std::u16string>& names,
                        uint64_t maxBytes);

}  // namespace sheets
