// Files: the program folder, the settings folder with its per-user fallback, the private
// temporary folder, whole-file reads that cannot hang, and writes that never leave a
// half-written file behind.
//
// Paths are UTF-8 with "/" separators. Folder results end in "/". Plain C++, no Qt: the
// picture decoders and the fuzz targets use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The folder of the running executable (from /proc/self/exe), ending in "/". When that
// cannot be read, the current folder.
std::string ProgramFolder();

// Makes ProgramFolder() the current folder; false when that fails.
bool MakeProgramFolderCurrent();

// Where settings files live: the program folder of a portable copy (a folder outside the
// system prefixes /usr, /opt, /etc, … that the user may write), else
// ($XDG_CONFIG_HOME or ~/.config)/pelmaro/, created when missing. Ends in "/".
// Decided once per process; SetSettingsFolderForTesting overrides it.
std::string SettingsFolder();

// True for a folder under one of the system prefixes (/usr, /opt, /bin, /lib, /etc, /var, …):
// a program installed there is never a portable copy.
bool IsSystemFolder(const std::string& folder);

// The settings file `name` to read and write:
// - the program folder's file when the program folder is a portable copy's, or when it
//   already holds the file and both may be written;
// - else the per-user folder's file. When that one is missing and the program folder holds
//   a file we may only read, the per-user file starts as a copy of it, so its settings are
//   read and what changes is written where the user may write.
// With SetSettingsFolderForTesting, that folder's file.
std::string SettingsFilePath(std::string_view name);

// The rule of SettingsFilePath for the given folders (both ending in "/"); for tests.
std::string ChooseSettingsFile(const std::string& programFolder, const std::string& userFolder,
                               std::string_view name);

// Makes SettingsFolder() return `folder` (a "/" is added when missing); an empty text goes back
// to the normal choice. For tests.
void SetSettingsFolderForTesting(const std::string& folder);

// Where temporary folders are made: $TMPDIR when it names a folder, else /tmp; ends in "/".
std::string TemporaryBase();

// A folder of this process alone (mode 0700), made with mkdtemp under TemporaryBase() the
// first time it is asked for, named "pelmaro-<pid>-XXXXXX", ending in "/". Removed with
// everything in it at exit (and by RemovePrivateTempFolder); the folder of a run that was
// killed goes at a later start (RemoveLeftoversOfEndedRuns). Empty text when it cannot be made.
std::string PrivateTempFolder();

// Removes the private temporary folder with its contents now, if it was made.
void RemovePrivateTempFolder();

// True when something (a file or a folder) exists at exactly this path.
bool FileExists(const std::string& path);

// True when a folder exists at this path.
bool FolderExists(const std::string& path);

// Reads of whole files are capped at this many bytes unless the caller gives its own cap.
inline constexpr uint64_t kDefaultReadLimit = 1ull << 30;

// The whole file; false when it cannot be opened or read. Only regular files are read (a
// link is followed): a FIFO, a device or a folder is refused at once, never waited for, and
// the open itself cannot block. A file of more than maxBytes bytes is refused unread.
bool ReadFile(const std::string& path, std::string& bytes, uint64_t maxBytes = kDefaultReadLimit);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes,
              uint64_t maxBytes = kDefaultReadLimit);

// Why a write failed.
enum class WriteFailure {
    None,
    NotAFile,      // something other than a regular file (a folder, a device) is in the way
    NoTemporary,   // the folder takes no new file, so the file cannot be replaced safely
    WriteFailed,   // the bytes could not be written whole (disk full, I/O error, …)
    NotPermitted,  // the file is read-only for us, or a link leads to a file that is not ours
};

// Replaces (or creates) the file with exactly these bytes: they are written to a temporary
// file in the same folder, flushed to disk and renamed over the path. A symbolic link is
// written through: its final target is replaced and the link stays. A replaced file keeps its
// permissions without the setuid, setgid and sticky bits, and its owner and group where the
// process may set them. On any failure the old file is left as it was, no temporary file is
// left behind, the result is false and `failure` (when given) says why.
// Refused (NotPermitted), so that the rename cannot do what a write would not be allowed to:
// - an existing file we may not write: the system says no (access with our effective ids), or
//   its mode has no write bit at all. The second rule holds for root too, whom the system
//   lets write anything: a file made read-only (chmod 0444) is left alone, as editors do;
// - through a symbolic link, an existing target that is not ours, and any link on the way
//   that belongs to neither us nor root (planted by another user in a shared folder).
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         WriteFailure* failure = nullptr);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         WriteFailure* failure = nullptr);

// As WriteFileAtomically, but nothing is flushed to disk: for scratch files of this process,
// which a crash may lose but which nobody ever sees half-written or mixed with older bytes.
bool ReplaceScratchFile(const std::string& path, const std::vector<uint8_t>& bytes);

// True when anything has this name, a dangling symbolic link included (lstat): the question
// CreateNewFileExclusive asks, and so the one a search for a free name must ask too.
bool NameTaken(const std::string& path);

// Creates a new file with these bytes, never replacing anything: false when something
// already has the name (errno EEXIST) or the write fails (errno says why; nothing is left).
// The bytes are written whole and flushed to a temporary file beside it first, which then
// takes the name with a no-replace rename; where the file system has none, with a hard link;
// where it has no links either (FAT), over an empty file created exclusively at the name.
// So the name never holds part of the bytes, also after a crash (at worst, an empty file).
bool CreateNewFileExclusive(const std::string& path, std::string_view bytes);
bool CreateNewFileExclusive(const std::string& path, const std::vector<uint8_t>& bytes);

// For tests: the publish of CreateNewFileExclusive as on a file system without a no-replace
// rename, or without hard links either.
enum class NoReplacePublish { Automatic, WithoutRenameNoReplace, WithoutLinks };
void SetNoReplacePublishForTesting(NoReplacePublish how);
// For tests: called with the final path after the temporary is written, just before it takes
// the name (empty function: none).
void SetBeforePublishForTesting(std::function<void(const std::string& path)> hook);

// The folder part of a path, ending in "/" ("" when the path has no "/").
std::string FolderOfPath(const std::string& path);
