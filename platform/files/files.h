// Files: the program folder, the settings folder with its per-user fallback, the private
// temporary folder, and writes that never leave a half-written file behind.
//
// Paths are UTF-8 with "/" separators. Folder results end in "/".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folder of the running executable (from /proc/self/exe), ending in "/". When that
// cannot be read, the current folder.
std::string ProgramFolder();

// Makes ProgramFolder() the current folder; false when that fails.
bool MakeProgramFolderCurrent();

// Where settings files live: the program folder when we may write there, else
// ($XDG_CONFIG_HOME or ~/.config)/pelmaro/, created when missing. Ends in "/".
// Decided once per process; SetSettingsFolderForTesting overrides it.
std::string SettingsFolder();

// Makes SettingsFolder() return `folder` (a "/" is added when missing); an empty text goes back
// to the normal choice. For tests.
void SetSettingsFolderForTesting(const std::string& folder);

// A folder of this process alone (mode 0700), made with mkdtemp under $TMPDIR or /tmp the
// first time it is asked for, ending in "/". Removed at exit when it is empty. Empty text
// when it cannot be made.
std::string PrivateTempFolder();

// True when something (a file or a folder) exists at exactly this path.
bool FileExists(const std::string& path);

// True when a folder exists at this path.
bool FolderExists(const std::string& path);

// The whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& bytes);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

// Replaces (or creates) the file with exactly these bytes: they are written to a temporary
// file in the same folder, flushed to disk and renamed over the path. On any failure the old
// file is left as it was, no temporary file is left behind, and the result is false.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Creates a new file with these bytes, never replacing anything: false when something
// already exists at the path or the write fails (a partly written new file is removed).
bool CreateNewFileExclusive(const std::string& path, std::string_view bytes);
bool CreateNewFileExclusive(const std::string& path, const std::vector<uint8_t>& bytes);

// The folder part of a path, ending in "/" ("" when the path has no "/").
std::string FolderOfPath(const std::string& path);
