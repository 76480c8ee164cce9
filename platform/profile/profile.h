// INI settings files with the profile-string rules of the Windows program, so files it wrote
// load unchanged:
// - "[name]" lines open sections; "key=value" lines inside them are keys; lines starting with
//   ';' are comments. Blanks around section names, keys and values are ignored.
// - Section and key names compare without regard to the case of ASCII letters; the first
//   matching section, and in it the first matching key, wins.
// - A value enclosed in a matching pair of quotes ("..." or '...') reads without them.
// - A missing file, section or key reads as the default text.
// - A write replaces the value of the first matching key in place (the line becomes
//   "key=value" with the key as spelt in the file), or adds "key=value" after the last line
//   of the section, or adds "[section]" and "key=value" at the end of the file. Every other
//   line, comment and blank line stays as it was, in its order, byte for byte with its own
//   line end (whatever bytes it holds).
// - New lines take the first line's line end (CR LF or LF); a new file gets LF line ends.
// - Each line is read on its own: a line that is valid UTF-8 is UTF-8, any other line is
//   GB18030 (settings written by the Windows program). A line the program writes is UTF-8.
// - Only a regular file of at most 4 MB is read: a FIFO, a device or a larger file reads as
//   the defaults, and writes to it fail without touching it.
// - Writes replace the file atomically: a failed write leaves the old file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of [section]key in the file at path; `defaultValue` when there is none.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue = {});

// Sets [section]key to value, creating the file, the section or the key as needed. A value
// is kept on one line: line breaks in it are written as blanks. False when the file could not
// be written or a name cannot be written (empty, a line break, a key holding "=" or starting
// with "[" or ";"); the file is then unchanged.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// The same two operations on a file's bytes in memory. ProfileTextWithValue returns the bytes
// of the file after the write, or nullopt when a name cannot be written.
std::string ProfileStringInText(std::string_view fileBytes, std::string_view section,
                                std::string_view key, std::string_view defaultValue = {});
std::optional<std::string> ProfileTextWithValue(std::string_view fileBytes,
                                                std::string_view section, std::string_view key,
                                                std::string_view value);

// Settings booleans: "真" for true, "" for false; only exactly "真" reads as true.
inline constexpr std::string_view kProfileTrue = "真";
inline std::string ProfileBoolText(bool on) {
    return on ? std::string(kProfileTrue) : std::string();
}
inline bool ProfileTextIsTrue(std::string_view text) { return text == kProfileTrue; }
