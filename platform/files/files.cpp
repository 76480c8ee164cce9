#include "platform/files/files.h"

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
#include <mutex>
#include <random>

namespace {

std::mutex gFolderMutex;
std::string gSettingsOverride;
std::string gSettingsFolder;
std::string gTempFolder;
bool gTempFolderTried = false;

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string CurrentFolder() {
    std::string buffer(4096, '\0');
    if (!getcwd(buffer.data(), buffer.size())) return "./";
    buffer.resize(std::strlen(buffer.c_str()));
    return WithSlash(buffer);
}

// Creates the folder and its missing parents (mode 0700 for the ones we make).
bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::string path;
    size_t pos = 0;
    while (pos <= folder.size()) {
        const size_t next = folder.find('/', pos);
        const size_t stop = next == std::string::npos ? folder.size() : next;
        path = folder.substr(0, stop);
        if (!path.empty() && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return FolderExists(folder);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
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
        tempPath = folder + ".pelmaro-" + std::to_string(getpid()) + "-" +
                   std::to_string(counter++) + "-" + std::to_string(device() % 1000000) + ".tmp";
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Writes the bytes whole into a new temporary file beside `path`; the temp file's path on
// success, empty on failure (nothing left behind).
std::string WriteTempBeside(const std::string& path, std::string_view bytes, mode_t* keepMode) {
    const std::string folder = FolderOfPath(path);
    std::string tempPath;
    const int fd = MakeTempFileIn(folder, tempPath);
    if (fd < 0) return std::string();
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (ok && keepMode) ok = fchmod(fd, *keepMode) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(tempPath.c_str());
        return std::string();
    }
    return tempPath;
}

void RemoveTempFolderAtExit() {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (!gTempFolder.empty()) rmdir(gTempFolder.c_str());  // only succeeds when empty
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string ProgramFolder() {
    static const std::string folder = [] {
        std::string buffer(4096, '\0');
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (n <= 0) return CurrentFolder();
        buffer.resize(static_cast<size_t>(n));
        const std::string result = FolderOfPath(buffer);
        return result.empty() ? CurrentFolder() : result;
    }();
    return folder;
}

bool MakeProgramFolderCurrent() { return chdir(ProgramFolder().c_str()) == 0; }

std::string SettingsFolder() {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (!gSettingsOverride.empty()) return gSettingsOverride;
    if (!gSettingsFolder.empty()) return gSettingsFolder;
    const std::string program = ProgramFolder();
    if (access(program.c_str(), W_OK | X_OK) == 0) {
        gSettingsFolder = program;
        return gSettingsFolder;
    }
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0]) {
        base = WithSlash(home) + ".config";
    }
    if (base.empty()) {
        gSettingsFolder = program;  // nowhere better; writes will fail and be ignored
        return gSettingsFolder;
    }
    const std::string folder = WithSlash(base) + "pelmaro/";
    MakeFolders(folder.substr(0, folder.size() - 1));
    gSettingsFolder = folder;
    return gSettingsFolder;
}

void SetSettingsFolderForTesting(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gSettingsOverride = WithSlash(folder);
}

std::string PrivateTempFolder() {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (gTempFolderTried) return gTempFolder;
    gTempFolderTried = true;
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/' && FolderExists(tmp)) {
        base = tmp;
    }
    std::string pattern = WithSlash(base) + "pelmaro-XXXXXX";
    if (!mkdtemp(pattern.data())) return gTempFolder;  // mkdtemp makes it mode 0700
    gTempFolder = WithSlash(pattern);
    std::atexit(RemoveTempFolderAtExit);
    return gTempFolder;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    Bytes data;
    if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    close(fd);
    if (!ok) return false;
    bytes = std::move(data);
    return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& bytes) { return ReadWholeFile(path, bytes); }

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    return ReadWholeFile(path, bytes);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') return false;
    struct stat st;
    mode_t mode = 0;
    const bool replacing = stat(path.c_str(), &st) == 0;
    if (replacing) {
        if (!S_ISREG(st.st_mode)) return false;  // never put a file in place of a folder
        mode = st.st_mode & 07777;
    }
    const std::string tempPath = WriteTempBeside(path, bytes, replacing ? &mode : nullptr);
    if (tempPath.empty()) return false;
    if (rename(tempPath.c_str(), path.c_str()) != 0) {
        unlink(tempPath.c_str());
        return false;
    }
    SyncFolder(FolderOfPath(path));
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool CreateNewFileExclusive(const std::string& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') return false;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return false;

    // The bytes go whole into a temporary file first, which then takes the name only if the
    // name is still free, so nobody ever sees a half-written photo and nothing is replaced.
    const std::string tempPath = WriteTempBeside(path, bytes, nullptr);
    if (tempPath.empty()) return false;
    const std::string folder = FolderOfPath(path);
    if (renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        SyncFolder(folder);
        return true;
    }
    const int renameError = errno;
    if (renameError != EINVAL && renameError != ENOSYS && renameError != ENOTSUP) {
        unlink(tempPath.c_str());
        return false;
    }
    // File systems without a no-replace rename: a hard link refuses an existing name too.
    if (link(tempPath.c_str(), path.c_str()) == 0) {
        unlink(tempPath.c_str());
        SyncFolder(folder);
        return true;
    }
    const int linkError = errno;
    unlink(tempPath.c_str());
    if (linkError == EEXIST) return false;

    // Neither is supported (some removable-media file systems): create the name exclusively.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

bool CreateNewFileExclusive(const std::string& path, const std::vector<uint8_t>& bytes) {
    return CreateNewFileExclusive(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
