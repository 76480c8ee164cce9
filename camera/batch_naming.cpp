#include "camera/batch_naming.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/files/files.h"

namespace {

// The em dash between a name and its collision number.
constexpr std::string_view kSuffixDash = "—";
// Room kept for "—" and a collision number, so a cut name still takes its suffix.
constexpr size_t kSuffixReserve = 3 + 10;
// Room kept for a sequence number.
constexpr size_t kNumberReserve = 20;

// Bytes from 0x80 up are not matched, so the UTF-8 bytes of Chinese names pass unchanged.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutAtCharacter(std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte to go; while it is a continuation byte the cut moves back to the
    // start of that character. "拍照" is six bytes: with limit 4 the cut moves from 4 to 3 and
    // leaves "拍".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The number a name's middle part stands for, when it is exactly SequenceNumberText of it.
bool CanonicalNumber(std::string_view digits, uint64_t& number) {
    // Four is the shortest text SequenceNumberText gives, and 18 digits stay below 10^18, so n
    // cannot overflow.
    if (digits.size() < 4 || digits.size() > 18) return false;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // The round trip refuses extra zeros: "0012" is 12, but "00012" would be written "0012" and so
    // is not a number of ours.
    if (n == 0 || SequenceNumberText(n) != digits) return false;
    number = n;
    return true;
}

// Tests the finished name, number and format included. A '/' would lead into another folder, and a
// NUL would end the path early in C calls.
bool SafeComponent(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes)
        return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

// The name that rule and position i give: the i-th free-search candidate.
std::string SuffixedName(const std::string& base, uint64_t i, const std::string& format) {
    // Position 0 is the bare name: "A.jpg", then "A—1.jpg", "A—2.jpg".
    if (i == 0) return base + format;
    return base + std::string(kSuffixDash) + std::to_string(i) + format;
}

}  // namespace

std::string SequenceNumberText(uint64_t number) {
    // 7 gives "0007", while 12345 stays "12345": the padding is a minimum width, not a limit.
    std::string digits = std::to_string(number);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

// Parts are not padded, so 09:07:02 gives "9-7-2". Shots within one second get the same name and
// are told apart by the collision number.
std::string ShotTimeName(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return std::to_string(d.year()) + "-" + std::to_string(d.month()) + "-" +
           std::to_string(d.day()) + " " + std::to_string(t.hour()) + "-" +
           std::to_string(t.minute()) + "-" + std::to_string(t.second());
}

std::string SafeNameStem(std::string_view name, size_t reservedBytes) {
    std::string safe;
    safe.reserve(name.size());
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        safe.push_back(c == '/' || c == '\\' || IsControl(c) ? '_' : ch);
    }
    // File managers hide names that start with ".": such a photo would look lost.
    if (!safe.empty() && safe.front() == '.') safe.front() = '_';
    const size_t room = reservedBytes < kMaxFileNameBytes ? kMaxFileNameBytes - reservedBytes : 0;
    return CutAtCharacter(std::move(safe), room);
}

// An empty folder gives "/name", the root, which is why the number search opens and stats "/" for
// an empty folder.
std::string PathInFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

namespace {

// The numbers taken in one folder for one prefix and format, as the folder was when listed.
// A later search uses them while the folder's change time, inode and device are the same (a
// folder that changed is listed again); the no-replace create guards against anything the
// comparison cannot see.
//
// A change only shows in the folder's time when it falls in a later tick of the file system's
// clock. Where that clock is coarse (FAT keeps even seconds), a photo deleted in the same tick
// as the listing or our last write leaves the time as it was; such a listing is trusted only
// once it was seen when the folder's time was older than a whole tick ("settled").
struct NumberListing {
    std::string folder, prefix, format;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool settled = false;
    std::vector<uint64_t> taken;  // sorted
};
std::mutex gListingMutex;
// Holds one folder, prefix and format at a time; searches that alternate between two prefixes list
// the folder each time. Access it only with gListingMutex held.
NumberListing gListing;

timespec WallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// A folder time without nanoseconds comes from a file system that keeps whole seconds or two
// of them (FAT, exFAT, some network shares): one change in that time cannot be told from
// another. Finer clocks show every change between two shots.
bool Settled(const timespec& folderTime, const timespec& seenAt) {
    if (folderTime.tv_nsec != 0) return true;
    constexpr time_t kCoarseTick = 2 + 1;  // FAT's two seconds, and one for a clock's rounding
    return seenAt.tv_sec - folderTime.tv_sec >= kCoarseTick;
}

bool SameFolderState(const NumberListing& l, const struct stat& st) {
    return l.settled && l.device == st.st_dev && l.inode == st.st_ino &&
           l.changed.tv_sec == st.st_mtim.tv_sec && l.changed.tv_nsec == st.st_mtim.tv_nsec;
}

// A folder that cannot be opened gives an empty list, so the trouble only shows when the file is
// created.
std::vector<uint64_t> ListTakenNumbers(const std::string& folder, const std::string& prefix,
                                       const std::string& format) {
    std::vector<uint64_t> taken;
    if (DIR* dir = opendir(folder.empty() ? "/" : folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name(entry->d_name);
            // Keeps prefix and format from overlapping in a short name and leaves at least one
            // character for the number; otherwise the length passed to substr could wrap.
            if (name.size() <= prefix.size() + format.size()) continue;
            if (!name.starts_with(prefix) || !name.ends_with(format)) continue;
            uint64_t n = 0;
            if (CanonicalNumber(
                    name.substr(prefix.size(), name.size() - prefix.size() - format.size()), n)) {
                taken.push_back(n);
            }
        }
        closedir(dir);
    }
    // Both the walk in LowestFreeNumber and the lower_bound insert rely on this order.
    std::sort(taken.begin(), taken.end());
    return taken;
}

// Notes a number just written by us, so that the next search needs no new listing when
// nothing else changed the folder.
void NoteNumberWritten(const std::string& folder, const std::string& prefix,
                       const std::string& format, uint64_t number) {
    std::lock_guard<std::mutex> lock(gListingMutex);
    NumberListing& l = gListing;
    if (l.folder != folder || l.prefix != prefix || l.format != format) return;
    l.taken.insert(std::lower_bound(l.taken.begin(), l.taken.end(), number), number);
    const timespec now = WallClock();
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        l.folder.clear();
        return;
    }
    l.changed = st.st_mtim;
    l.settled = Settled(st.st_mtim, now);
}

}  // namespace

uint64_t LowestFreeNumber(const std::string& folder, const std::string& prefix,
                          const std::string& format, uint64_t from) {
    std::vector<uint64_t> taken;
    {
        std::lock_guard<std::mutex> lock(gListingMutex);
        NumberListing& l = gListing;
        const timespec now = WallClock();  // before the listing: what it may miss comes later
        struct stat st {};
        const bool statted = stat(folder.empty() ? "/" : folder.c_str(), &st) == 0;
        if (!statted || l.folder != folder || l.prefix != prefix || l.format != format ||
            !SameFolderState(l, st)) {
            l = NumberListing{};
            l.taken = ListTakenNumbers(folder, prefix, format);
            l.settled = statted && Settled(st.st_mtim, now);
            if (statted) {
                l.folder = folder;
                l.prefix = prefix;
                l.format = format;
                l.device = st.st_dev;
                l.inode = st.st_ino;
                l.changed = st.st_mtim;
            }
        }
        taken = l.taken;
    }
    uint64_t next = from;
    for (uint64_t n : taken) {
        if (n > next) break;
        if (n == next) ++next;
    }
    return next;
}

std::string FirstFreeSuffixedName(const std::string& folder, const std::string& base,
                                  const std::string& format) {
    for (uint64_t i = 0;; ++i) {
        std::string name = SuffixedName(base, i, format);
        if (!NameTaken(PathInFolder(folder, name))) return name;
    }
}

std::string FirstFreePath(const BatchPhotoTarget& target) {
    if (target.rule == BatchPhotoTarget::Rule::Numbered) {
        const uint64_t n = LowestFreeNumber(target.folder, target.stem, target.format);
        return PathInFolder(target.folder, target.stem + SequenceNumberText(n) + target.format);
    }
    return PathInFolder(target.folder,
                        FirstFreeSuffixedName(target.folder, target.stem, target.format));
}

// Looks at the folder as it is now before it falls back on the error code, so a missing or
// read-only folder is named as such whatever errno held.
std::string WriteFailureReason(const std::string& path, int error, size_t bytes) {
    const std::string folder = FolderOfPath(path);
    if (!FolderExists(folder)) return "保存目录不存在（可能已被删除或移走）。";
    if (access(folder.c_str(), W_OK) != 0) return "没有在保存目录中写入文件的权限（目录只读）。";
    struct statvfs fs {};
    // Counts the blocks open to ordinary users and keeps 64 KiB spare: a photo of 1,000,000 bytes
    // is reported as a full disk below 1,065,536 free.
    if (statvfs(folder.c_str(), &fs) == 0 &&
        static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < bytes + 65536ULL) {
        return "磁盘空间不足。";
    }
    if (error == ENOSPC || error == EDQUOT) return "磁盘空间不足。";
    if (error == ENAMETOOLONG) return "文件名太长。";
    if (error == EROFS) return "磁盘是只读的。";
    if (error == EACCES || error == EPERM) return "没有写入权限。";
    if (error != 0) return std::string(strerror(error)) + "。";
    return "文件系统拒绝了写入。";
}

PhotoWrite CreateBatchPhoto(const BatchPhotoTarget& target, const imaging::Bytes& bytes) {
    PhotoWrite result;
    const bool numbered = target.rule == BatchPhotoTarget::Rule::Numbered;
    uint64_t position = numbered ? LowestFreeNumber(target.folder, target.stem, target.format) : 0;
    // Each round either writes, finds the name taken (and goes on to the next one) or fails.
    for (int round = 0; round < 100000; ++round) {
        const std::string name = numbered
                                     ? target.stem + SequenceNumberText(position) + target.format
                                     : SuffixedName(target.stem, position, target.format);
        result.path = PathInFolder(target.folder, name);
        if (!SafeComponent(name)) {
            result.reason = "文件名无效。";
            return result;
        }
        errno = 0;
        if (CreateNewFileExclusive(result.path, bytes)) {
            result.written = true;
            if (numbered) NoteNumberWritten(target.folder, target.stem, target.format, position);
            return result;
        }
        const int error = errno;
        if (!NameTaken(result.path)) {
            result.reason = WriteFailureReason(result.path, error, bytes.size());
            return result;
        }
        // Taken since the search: the next name.
        position = numbered
                       ? LowestFreeNumber(target.folder, target.stem, target.format, position + 1)
                       : position + 1;
    }
    result.reason = "找不到可用的文件名。";
    return result;
}

// Mode 1 leaves the stem empty, giving "0001" plus the format; mode 2 puts the custom prefix
// before the number. Mode 4 uses the cell text, and any other value falls back to the shot time.
BatchPhotoTarget BuildBatchPhotoPath(int namingMode, const std::string& saveDir,
                                     const std::string& customPrefix, const std::string& format,
                                     const QDateTime& shotTime, const std::string& cellText) {
    switch (namingMode) {
    case 1:
    case 2: {
        BatchPhotoTarget t;
        t.folder = saveDir;
        t.rule = BatchPhotoTarget::Rule::Numbered;
        t.format = format;
        if (namingMode == 2) t.stem = SafeNameStem(customPrefix, kNumberReserve + format.size());
        return t;
    }
    case 4:
        return NamedPhotoTarget(saveDir, cellText, format);
    default:
        return NamedPhotoTarget(saveDir, ShotTimeName(shotTime), format);
    }
}

BatchPhotoTarget NamedPhotoTarget(const std::string& folder, std::string_view base,
                                  const std::string& format) {
    BatchPhotoTarget t;
    t.folder = folder;
    t.rule = BatchPhotoTarget::Rule::Suffixed;
    t.format = format;
    t.stem = SafeNameStem(base, kSuffixReserve + format.size());
    // An empty name would leave the format alone (".JPG"), a name file managers hide.
    if (t.stem.empty()) t.stem = "_";
    return t;
}
