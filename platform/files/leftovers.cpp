#include "platform/files/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files/files.h"

namespace {

// Our scratch folders hold no deep trees; a deeper one is left as it is.
constexpr int kMaxDepth = 32;

// The photo of a batch shot waiting for its name lives in the private folder under this name
// followed by the batch format.
constexpr std::string_view kPendingPhotoPrefix = "临时C";

// Reads a decimal number without leading zeros from `text` at `pos`; false when there is none.
bool TakeNumber(std::string_view text, size_t& pos, unsigned long long& value) {
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (value > (ULLONG_MAX - 9) / 10) return false;
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    return !(text[start] == '0' && pos - start > 1);
}

bool TakeText(std::string_view text, size_t& pos, std::string_view expected) {
    if (text.substr(pos, expected.size()) != expected) return false;
    pos += expected.size();
    return true;
}

pid_t AsPid(unsigned long long value) {
    return value > 0 && value <= static_cast<unsigned long long>(INT_MAX)
               ? static_cast<pid_t>(value)
               : 0;
}

// The system's boot time in seconds since the epoch; 0 when unknown.
long long BootTime() {
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return 0;
    char line[256];
    long long boot = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "btime ", 6) == 0) {
            boot = std::atoll(line + 6);
            break;
        }
    }
    std::fclose(f);
    return boot;
}

// When the process `pid` started, in seconds since the epoch; false when unknown.
bool ProcessStartTime(pid_t pid, double& started) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::string stat;
    if (!ReadFile(path, stat, 1 << 16)) return false;
    // The command name (field 2) is in parentheses and may hold anything, ")" included.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    // Fields from 3 on, separated by single blanks; the start time is field 22.
    size_t pos = close + 1;
    for (int field = 3; field < 22; ++field) {
        pos = stat.find(' ', pos + 1);
        if (pos == std::string::npos) return false;
    }
    const unsigned long long ticks = std::strtoull(stat.c_str() + pos + 1, nullptr, 10);
    const long perSecond = sysconf(_SC_CLK_TCK);
    const long long boot = BootTime();
    if (perSecond <= 0 || boot <= 0) return false;
    started = static_cast<double>(boot) + static_cast<double>(ticks) / perSecond;
    return true;
}

// Removes the folder `name` in the folder open as `parentFd`, with everything in it, never
// following a link and never leaving the file system it is on. `expected` is what the caller
// checked; a folder swapped in since is left alone.
bool RemoveTreeAt(int parentFd, const char* name, const struct stat& expected, int depth) {
    if (depth > kMaxDepth) return false;
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
        close(fd);
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    std::vector<std::string> children;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            children.emplace_back(entry->d_name);
    }
    bool emptied = true;
    for (const std::string& child : children) {
        struct stat cs;
        if (fstatat(fd, child.c_str(), &cs, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
        } else if (S_ISDIR(cs.st_mode)) {
            if (cs.st_dev != st.st_dev || !RemoveTreeAt(fd, child.c_str(), cs, depth + 1))
                emptied = false;
        } else if (unlinkat(fd, child.c_str(), 0) != 0) {  // a link goes, never its target
            emptied = false;
        }
    }
    closedir(dir);
    return emptied && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// The names in the folder open as `fd` (its offset is not disturbed: a copy is read).
std::vector<std::string> NamesIn(int fd) {
    std::vector<std::string> names;
    const int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return names;
    }
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// One private folder of an ended run, checked and removed; true when it went. A photo waiting
// for its name is handed to `rescue` first, and the folder stays when any is not taken away.
bool RemoveEndedFolder(int baseFd, const std::string& base, const char* name, const struct stat& st,
                       const RescuePendingPhoto& rescue) {
    const int fd = openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool keep = false;
    for (const std::string& child : NamesIn(fd)) {
        struct stat cs;
        if (child.compare(0, kPendingPhotoPrefix.size(), kPendingPhotoPrefix) == 0 &&
            fstatat(fd, child.c_str(), &cs, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(cs.st_mode)) {
            if (!rescue || !rescue(base + name + "/" + child)) keep = true;
        }
    }
    close(fd);
    return !keep && RemoveTreeAt(baseFd, name, st, 0);
}

using Visit = bool (*)(int fd, const std::string& folder, const char* name, const struct stat& st,
                       const RescuePendingPhoto& rescue);

// Calls `visit` for each entry of `folder` named like a leftover and owned by us.
int VisitLeftovers(const std::string& folder, Visit visit, const RescuePendingPhoto& rescue) {
    if (folder.empty()) return 0;
    const std::string withSlash = folder.back() == '/' ? folder : folder + "/";
    const int fd = open(withSlash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int removed = 0;
    // All names first: removing while reading could make readdir skip or repeat entries.
    for (const std::string& name : NamesIn(fd)) {
        if (!PidOfTemporaryFolderName(name) && !PidOfTemporaryFileName(name)) continue;
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (st.st_uid != geteuid()) continue;  // somebody else's, whatever its name
        if (visit(fd, withSlash, name.c_str(), st, rescue)) ++removed;
    }
    close(fd);
    return removed;
}

bool VisitTemporaryBase(int fd, const std::string& folder, const char* name, const struct stat& st,
                        const RescuePendingPhoto& rescue) {
    const pid_t pid = PidOfTemporaryFolderName(name);
    if (!pid || !S_ISDIR(st.st_mode) || (st.st_mode & 07777) != 0700) return false;
    if (!ProcessHasEnded(pid, st.st_mtime)) return false;
    return RemoveEndedFolder(fd, folder, name, st, rescue);
}

bool VisitWriteFolder(int fd, const std::string&, const char* name, const struct stat& st,
                      const RescuePendingPhoto&) {
    const pid_t pid = PidOfTemporaryFileName(name);
    if (!pid || !S_ISREG(st.st_mode)) return false;
    if (!ProcessHasEnded(pid, st.st_mtime)) return false;
    return unlinkat(fd, name, 0) == 0;
}

}  // namespace

pid_t PidOfTemporaryFolderName(const std::string& name) {
    size_t pos = 0;
    unsigned long long pid = 0;
    if (!TakeText(name, pos, kTemporaryFolderPrefix) || !TakeNumber(name, pos, pid) ||
        !TakeText(name, pos, "-") || name.size() != pos + 6) {
        return 0;
    }
    for (; pos < name.size(); ++pos) {
        const char c = name[pos];
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return 0;
    }
    return AsPid(pid);
}

pid_t PidOfTemporaryFileName(const std::string& name) {
    size_t pos = 0;
    unsigned long long pid = 0, number = 0, random = 0;
    if (!TakeText(name, pos, kTemporaryFilePrefix) || !TakeNumber(name, pos, pid) ||
        !TakeText(name, pos, "-") || !TakeNumber(name, pos, number) || !TakeText(name, pos, "-") ||
        !TakeNumber(name, pos, random) || !TakeText(name, pos, kTemporaryFileSuffix) ||
        pos != name.size()) {
        return 0;
    }
    return AsPid(pid);
}

bool ProcessHasEnded(pid_t pid, time_t lastChanged) {
    if (pid <= 0 || pid == getpid()) return false;
    if (kill(pid, 0) != 0) {
        if (errno == ESRCH) return true;
        if (errno != EPERM) return false;  // cannot tell: keep it
    }
    // A process of that pid runs. It made the leftover only if it had started by the time the
    // leftover last changed; the boot time in /proc has whole seconds, hence the margin.
    double started = 0;
    if (!ProcessStartTime(pid, started)) return false;
    return started > static_cast<double>(lastChanged) + 2.0;
}

int RemoveLeftoversOfEndedRuns(const std::string& temporaryBase,
                               const std::vector<std::string>& folders,
                               const RescuePendingPhoto& rescue) {
    int removed = VisitLeftovers(temporaryBase, VisitTemporaryBase, rescue);
    for (const std::string& folder : folders)
        removed += VisitLeftovers(folder, VisitWriteFolder, {});
    return removed;
}

int RemoveLeftoversAtStartUp(const std::vector<std::string>& folders,
                             const RescuePendingPhoto& rescue) {
    return RemoveLeftoversOfEndedRuns(TemporaryBase(), folders, rescue);
}
