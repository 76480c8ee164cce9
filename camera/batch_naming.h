// Names of batch photos: the shot time, the lowest free sequence number, a prefix and a
// number, a typed name or a cell text, each made one safe file name inside the save folder,
// and the no-replace create that takes the first name still free.
//
// A folder is given as stored (no trailing "/", except the root "/"). Every name built here
// is a single path component of at most 255 bytes: "/" and "\" and control characters of a
// name from outside become "_", and so does a leading "." (file managers hide such names); a
// long name is cut at a character boundary with its ending (number, "—i" suffix, format) kept.
//
// A name counts as taken when anything has it, a dangling symbolic link included (NameTaken):
// the search for a free name and the no-replace create ask the same question.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/imaging/image.h"

// The longest file name the file systems we write to take, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

/// A sequence number with at least four digits: 1 → "0001", 10000 → "10000".
std::string SequenceNumberText(uint64_t number);

/// The shot time as a name: year-month-day hour-minute-second without leading zeros
/// ("2024-3-7 8-5-9").
std::string ShotTimeName(const QDateTime& time);

/// A name from outside made safe as the start of one file name: separators ("/", "\"),
/// control characters (NUL included) and a leading "." become "_", and the text is cut at a UTF-8 character
/// boundary so that `reservedBytes` more bytes still fit within kMaxFileNameBytes.
std::string SafeNameStem(std::string_view name, size_t reservedBytes);

/// folder + "/" + name ("/" + name for the root folder).
std::string PathInFolder(const std::string& folder, const std::string& name);

/// The lowest number from `from` on for which prefix + SequenceNumberText(n) + format is
/// free in the folder (nothing there, file or folder, by that exact name). The folder is
/// listed once; no name is probed one by one.
uint64_t LowestFreeNumber(const std::string& folder, const std::string& prefix,
                          const std::string& format, uint64_t from = 1);

/// base + format when that is free in the folder, else the first free of base + "—1" +
/// format, base + "—2" + format, …
std::string FirstFreeSuffixedName(const std::string& folder, const std::string& base,
                                  const std::string& format);

// Where a photo goes: a folder and the rule that names it.
struct BatchPhotoTarget {
    enum class Rule {
        Numbered,  // stem + lowest free number + format (modes 1 and 2)
        Suffixed,  // stem + format, then stem "—i" format (modes 0, 3's typed name and 4)
    };
    std::string folder;
    Rule rule = Rule::Suffixed;
    std::string stem;    // already safe (SafeNameStem)
    std::string format;  // ".JPG", ".BMP" or ".GIF"
};

/// The name the target would take now (for messages and tests).
std::string FirstFreePath(const BatchPhotoTarget& target);

// The result of a photo write: the path written, or why nothing was written.
struct PhotoWrite {
    bool written = false;
    std::string path;    // the file written, or the name that was tried last
    std::string reason;  // why not, for the user
};

/// Creates the photo under the target's first free name with a no-replace create: a name
/// taken meanwhile (by another program or a second shot) is never replaced; the search goes
/// on to the next name. On failure nothing is left behind and `reason` says why.
PhotoWrite CreateBatchPhoto(const BatchPhotoTarget& target, const imaging::Bytes& bytes);

/// Why a file could not be created at `path` (folder gone, no permission, disk full, …),
/// for a message to the user; `error` is the errno seen.
std::string WriteFailureReason(const std::string& path, int error, size_t bytes);

/// The target of a batch shot in naming modes 0 (shot time), 1 (number), 2 (prefix and
/// number; an empty prefix gives mode 1's names) and 4 (cell text). Mode 3's photo waits in
/// the temporary folder and is named by PhotoNameDialog (NamedPhotoTarget).
BatchPhotoTarget BuildBatchPhotoPath(int namingMode, const std::string& saveDir,
                                     const std::string& customPrefix, const std::string& format,
                                     const QDateTime& shotTime, const std::string& cellText);

/// A name typed or read from outside, as a target in the folder: base + format, then with
/// "—i". An empty base becomes "_" ("_.JPG"), never a name of the format alone.
BatchPhotoTarget NamedPhotoTarget(const std::string& folder, std::string_view base,
                                  const std::string& format);
