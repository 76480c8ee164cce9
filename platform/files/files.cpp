#include "platform/files/files.h"

#include "platform/files/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <random>

namespace {

std::mutex gFolderMutex;
// Empty means no override, which is how an empty text given to SetSettingsFolderForTesting goes
// back to the normal choice.
std::string gSettingsOverride;
std::string gSettingsFolder;
std::string gTempFolder;
// Set at the first attempt, even a failed one: with this true, an empty gTempFolder means the
// folder could not be made.
bool gTempFolderTried = false;

// An empty text stays empty and does not become "/", the root folder; "/tmp" becomes "/tmp/" and
// "/tmp/" is unchanged.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string CurrentFolder() {
    std::string buffer(4096, '\0');
    if (!getcwd(buffer.data(), buffer.size())) return "./";
    // getcwd ends its text with a NUL; without this cut the unused rest of the 4096 bytes would
    // stay in the path.
    buffer.resize(std::strlen(buffer.c_str()));
    return WithSlash(buffer);
}

// Creates the folder and its missing parents (mode 0700 for the ones we make).
bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::string path;
    size_t pos = 0;
    // Makes one level per pass: "/home/u/.config" gives an empty path, which is skipped, then
    // "/home", "/home/u" and "/home/u/.config".
    while (pos <= folder.size()) {
        const size_t next = folder.find('/', pos);
        const size_t stop = next == std::string::npos ? folder.size() : next;
        path = folder.substr(0, stop);
        if (!path.empty() && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so only this check proves
    // the result is a folder.
    return FolderExists(folder);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take only part of the bytes; the loop carries on from where it stopped, and a
        // signal before any byte was written just repeats the call.
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Flushes the folder's own entries, so that a rename or link made in it reaches the disk too.
// Failure is ignored: by then the file itself is already in place.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Makes a new temporary file in `folder` (O_EXCL, permissions as the umask allows) and
// returns its descriptor and path; -1 when none can be made.
int MakeTempFileIn(const std::string& folder, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + kTemporaryFilePrefix + std::to_string(getpid()) + "-" +
                   std::to_string(counter++) + "-" + std::to_string(device() % 1000000) +
                   kTemporaryFileSuffix;
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Writes the bytes whole into a new temporary file beside `path`; the temp file's path on
// success, empty on failure (nothing left behind). `replaced`, when given, is the file the
// temporary will replace: its owner and group are kept where we may set them, and its
// permissions without setuid, setgid and sticky bits.
std::string WriteTempBeside(const std::string& path, std::string_view bytes,
                            const struct stat* replaced, WriteFailure* failure = nullptr,
                            bool flush = true) {
    const std::string folder = FolderOfPath(path);
    std::string tempPath;
    const int fd = MakeTempFileIn(folder, tempPath);
    if (fd < 0) {
        if (failure) *failure = WriteFailure::NoTemporary;
        return std::string();
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // The owner is set as far as the process may, and failing at that is tolerated; failing to set
    // the permissions is not. With st_mode bits 04755, the mask 0777 leaves 0755.
    if (ok && replaced) {
        if ((replaced->st_uid != geteuid() || replaced->st_gid != getegid()) &&
            fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
            (void)!fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);  // a group of ours
        }
        ok = fchmod(fd, replaced->st_mode & 0777) == 0;
    }
    // Flushing comes after the owner and mode changes so that it covers them as well as the bytes.
    if (ok && flush) ok = fsync(fd) == 0;
    if (!ok && failure) *failure = WriteFailure::WriteFailed;
    // close can report a late write error, so a temporary counts as good only after it; an earlier
    // failure keeps its own result.
    if (close(fd) != 0 && ok) {
        ok = false;
        if (failure) *failure = WriteFailure::WriteFailed;
    }
    if (!ok) {
        unlink(tempPath.c_str());
        return std::string();
    }
    return tempPath;
}

void RemoveTempFolderAtExit() { RemovePrivateTempFolder(); }

// Where a write to a path lands: the final target when the path is a symbolic link (relative
// targets resolved against the link's folder), else the path itself; empty when the links go
// round in circles. `trustedLinks` says whether every link on the way belongs to this user or
// to the system (root): a link someone else planted, in a folder others may write, is never
// followed to write.
struct WriteTarget {
    std::string path;
    bool throughLink = false;
    bool trustedLinks = true;
};

WriteTarget FollowLinksToWrite(const std::string& requested) {
    WriteTarget result;
    std::string current = requested;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            result.path = current;
            return result;
        }
        result.throughLink = true;
        if (st.st_uid != geteuid() && st.st_uid != 0) result.trustedLinks = false;
        std::string target(4096, '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size() - 1);
        if (n <= 0) return WriteTarget{};
        target.resize(static_cast<size_t>(n));
        current = target.front() == '/' ? target : FolderOfPath(current) + target;
    }
    return WriteTarget{};
}

// Whether we may replace the existing file `path` (whose lstat/stat is `st`), as a careful
// editor decides it: the system must let us write it (access with our effective ids, so ACLs
// and read-only mounts count), and the file must not be read-only by its own mode (no write
// bit at all). The second rule matters for root, whom the system lets write anything: a file
// its owner made read-only (0444) stays unchanged, as the user asked for.
bool MayWriteFile(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

constexpr const char* kSystemPrefixes[] = {
    "/usr/", "/opt/", "/bin/",  "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/",
    "/etc/", "/var/", "/boot/", "/snap/", "/nix/", "/gnu/",   "/app/",
};

std::string UserSettingsFolder() {
    std::string base;
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME: with HOME "/home/u" the result
    // is "/home/u/.config/pelmaro/". With neither usable it is empty, which callers take as having
    // no user folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0]) {
        base = WithSlash(home) + ".config";
    }
    if (base.empty()) return std::string();
    return WithSlash(base) + "pelmaro/";
}

// A program folder of a portable copy: outside the system prefixes, and ours to write.
bool IsPortableFolder(const std::string& folder) {
    // Making or renaming files in a folder needs both write and search permission on it.
    return !IsSystemFolder(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string ProgramFolder() {
    // Worked out at the first call and kept, so a later change of the current folder does not
    // alter the result, even where the fallback was used.
    static const std::string folder = [] {
        std::string buffer(4096, '\0');
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (n <= 0) return CurrentFolder();
        // readlink adds no terminating NUL; the returned length alone says where the path ends.
        buffer.resize(static_cast<size_t>(n));
        const std::string result = FolderOfPath(buffer);
        return result.empty() ? CurrentFolder() : result;
    }();
    return folder;
}

bool MakeProgramFolderCurrent() { return chdir(ProgramFolder().c_str()) == 0; }

bool IsSystemFolder(const std::string& folder) {
    // The added slash makes "/usr" itself match "/usr/", while "/usrlocal" becomes "/usrlocal/"
    // and does not.
    const std::string path = WithSlash(folder);
    for (const char* prefix : kSystemPrefixes) {
        if (path.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

std::string SettingsFolder() {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (!gSettingsOverride.empty()) return gSettingsOverride;
    if (!gSettingsFolder.empty()) return gSettingsFolder;
    const std::string program = ProgramFolder();
    const std::string user = UserSettingsFolder();
    if (IsPortableFolder(program) || user.empty()) {
        gSettingsFolder = program;  // with no home either, writes fail and are ignored
        return gSettingsFolder;
    }
    // The result is not checked: the user folder is chosen even if it could not be made, and is
    // then kept for the rest of the process.
    MakeFolders(user.substr(0, user.size() - 1));
    gSettingsFolder = user;
    return gSettingsFolder;
}

std::string ChooseSettingsFile(const std::string& programFolder, const std::string& userFolder,
                               std::string_view name) {
    const std::string program = WithSlash(programFolder) + std::string(name);
    if (IsPortableFolder(programFolder) || userFolder.empty()) return program;
    struct stat programStat;
    const bool programHasFile =
        stat(program.c_str(), &programStat) == 0 && S_ISREG(programStat.st_mode);
    if (programHasFile && access(programFolder.c_str(), W_OK | X_OK) == 0 &&
        MayWriteFile(program, programStat)) {
        return program;  // a copy that keeps its settings beside it
    }
    const std::string folder = WithSlash(userFolder);
    const std::string user = folder + std::string(name);
    const bool made = MakeFolders(folder.substr(0, folder.size() - 1));
    if (made && programHasFile && !FileExists(user)) {
        std::string bytes;
        if (ReadFile(program, bytes, kDefaultReadLimit)) CreateNewFileExclusive(user, bytes);
    }
    return user;
}

std::string SettingsFilePath(std::string_view name) {
    {
        // The lock covers only the override, so the file checks and the possible copy below run
        // without holding it.
        std::lock_guard<std::mutex> lock(gFolderMutex);
        if (!gSettingsOverride.empty()) return gSettingsOverride + std::string(name);
    }
    return ChooseSettingsFile(ProgramFolder(), UserSettingsFolder(), name);
}

void SetSettingsFolderForTesting(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gSettingsOverride = WithSlash(folder);
}

std::string TemporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    return WithSlash(tmp && tmp[0] == '/' && FolderExists(tmp) ? tmp : "/tmp");
}

std::string PrivateTempFolder() {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (gTempFolderTried) return gTempFolder;
    gTempFolderTried = true;
    // The pid in the name lets a later run know the folder of a run that was killed.
    std::string pattern =
        TemporaryBase() + kTemporaryFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return gTempFolder;  // mkdtemp makes it mode 0700
    gTempFolder = WithSlash(pattern);
    std::atexit(RemoveTempFolderAtExit);
    return gTempFolder;
}

void RemovePrivateTempFolder() {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (gTempFolder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(gTempFolder, ignored);  // links inside are removed, not followed
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is missing counts as not existing here, whereas
    // CreateNewFileExclusive regards that name as taken.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes, uint64_t maxBytes) {
    // Cleared at once and filled only at the end, so each failure leaves the caller with an empty
    // result, never a part of the file.
    bytes.clear();
    // Non-blocking: opening a FIFO without a writer, or a device, must not wait.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // The check is made on the open descriptor, not the path, so the file checked is the file read
    // even if the name changes hands in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > maxBytes) {
        close(fd);
        return false;
    }
    Bytes data;
    bool ok = true;
    try {
        // The reported size only sizes the buffer; reading goes on to the end of the file. Running
        // out of memory is caught here so that the descriptor is still closed and the caller gets
        // false.
        data.reserve(static_cast<size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            if (n == 0) break;
            if (data.size() + static_cast<uint64_t>(n) > maxBytes) {  // it grew past the cap
                ok = false;
                break;
            }
            data.insert(data.end(), buffer, buffer + n);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    close(fd);
    if (!ok) return false;
    bytes = std::move(data);
    return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& bytes, uint64_t maxBytes) {
    return ReadWholeFile(path, bytes, maxBytes);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
    return ReadWholeFile(path, bytes, maxBytes);
}

namespace {

bool ReplaceFile(const std::string& requested, std::string_view bytes, WriteFailure* failure,
                 bool flush) {
    WriteFailure ignored;
    WriteFailure& why = failure ? *failure : ignored;
    why = WriteFailure::None;
    if (requested.empty() || requested.back() == '/') {
        why = WriteFailure::NotAFile;
        return false;
    }
    const WriteTarget target = FollowLinksToWrite(requested);
    const std::string& path = target.path;
    if (path.empty()) {
        why = WriteFailure::NotAFile;
        return false;
    }
    if (!target.trustedLinks) {
        why = WriteFailure::NotPermitted;
        return false;
    }
    struct stat st;
    const bool replacing = stat(path.c_str(), &st) == 0;
    if (replacing && !S_ISREG(st.st_mode)) {  // never put a file in place of a folder
        why = WriteFailure::NotAFile;
        return false;
    }
    // A file read-only for us stays as it is, and a link never leads us to replace a file of
    // somebody else (the rename would hand it to us).
    if (replacing && (!MayWriteFile(path, st) || (target.throughLink && st.st_uid != geteuid()))) {
        why = WriteFailure::NotPermitted;
        return false;
    }
    why = WriteFailure::WriteFailed;
    const std::string tempPath =
        WriteTempBeside(path, bytes, replacing ? &st : nullptr, &why, flush);
    if (tempPath.empty()) return false;
    if (rename(tempPath.c_str(), path.c_str()) != 0) {
        unlink(tempPath.c_str());
        why = WriteFailure::WriteFailed;
        return false;
    }
    if (flush) SyncFolder(FolderOfPath(path));
    why = WriteFailure::None;
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteFailure* failure) {
    return ReplaceFile(path, bytes, failure, true);
}

bool ReplaceScratchFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return ReplaceFile(path,
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       nullptr, false);
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         WriteFailure* failure) {
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), failure);
}
namespace {

NoReplacePublish gPublishForced = NoReplacePublish::Automatic;
std::function<void(const std::string&)> gBeforePublish;

// The file system has no such call (as opposed to: the name is taken, no permission, …).
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Where no-replace rename and hard links are both missing (FAT, exFAT): the name is first
// taken exclusively by an empty file of ours, then the complete temporary is renamed over
// it. The name so only ever holds nothing or the whole file; a crash between the two steps
// leaves it empty, never holding part of the bytes. The one thing this cannot refuse is
// another program writing into our empty file in that moment; its bytes would be replaced.
bool PublishOverPlaceholder(const std::string& tempPath, const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat placeholder {};
    const bool known = fstat(fd, &placeholder) == 0;
    close(fd);
    if (rename(tempPath.c_str(), path.c_str()) == 0) return true;
    const int error = errno;
    struct stat now {};
    // Our empty file goes again, nothing that took its place.
    if (known && lstat(path.c_str(), &now) == 0 && now.st_ino == placeholder.st_ino &&
        now.st_dev == placeholder.st_dev && now.st_size == 0) {
        unlink(path.c_str());
    }
    errno = error;
    return false;
}

}  // namespace

void SetNoReplacePublishForTesting(NoReplacePublish how) { gPublishForced = how; }

void SetBeforePublishForTesting(std::function<void(const std::string& path)> hook) {
    gBeforePublish = std::move(hook);
}

bool NameTaken(const std::string& path) {
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool CreateNewFileExclusive(const std::string& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return false;
    }
    if (NameTaken(path)) {
        errno = EEXIST;
        return false;
    }
    // The bytes go whole into a temporary file first, flushed, which then takes the name
    // only if the name is still free: nobody ever sees a half-written file at the name, not
    // even after a crash, and nothing is replaced.
    const std::string tempPath = WriteTempBeside(path, bytes, nullptr);
    if (tempPath.empty()) return false;
    if (gBeforePublish) gBeforePublish(path);
    const std::string folder = FolderOfPath(path);
    const auto fail = [&tempPath] {
        const int error = errno;
        unlink(tempPath.c_str());
        errno = error;
        return false;
    };
    if (gPublishForced == NoReplacePublish::Automatic) {
        if (renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(folder);
            return true;
        }
        if (!Unsupported(errno)) return fail();
    }
    // Without a no-replace rename: a hard link refuses a taken name too.
    if (gPublishForced != NoReplacePublish::WithoutLinks) {
        if (link(tempPath.c_str(), path.c_str()) == 0) {
            unlink(tempPath.c_str());
            SyncFolder(folder);
            return true;
        }
        // FAT answers EPERM: it has no links at all.
        if (!Unsupported(errno) && errno != EPERM && errno != EMLINK) return fail();
    }
    if (!PublishOverPlaceholder(tempPath, path)) return fail();
    SyncFolder(folder);
    return true;
}

bool CreateNewFileExclusive(const std::string& path, const std::vector<uint8_t>& bytes) {
    return CreateNewFileExclusive(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
