// What runs of this program that were killed (kill -9, a crash, a power cut) left behind, and
// its removal at the next start.
//
// A run leaves two kinds of things, both named with the pid of the process that made them:
// - its private temporary folder "pelmaro-<pid>-XXXXXX" in TemporaryBase() (scratch pictures
//   of rotation and the camera, up to gigabytes), which a normal exit removes;
// - hidden temporary files ".pelmaro-<pid>-<n>-<r>.tmp" beside the files it was writing (a
//   photo in the save folder, the settings file), which a finished write renames away.
//
// A leftover is removed only when all of these hold; anything else is never touched:
// - its name has exactly one of the two forms above (decimal numbers, no leading zeros; six
//   letters or digits after the pid of a folder);
// - it is what this program makes: a folder of mode 0700 / a regular file, owned by our
//   effective user, not a symbolic link (nothing is ever followed, inside a folder neither);
// - the process <pid> has ended: kill(pid, 0) reports ESRCH, or a process with that pid runs
//   but started after the leftover was last changed, so it cannot be the one that made it
//   (the pid was given out again). A pid we cannot judge (no /proc) counts as running.
// Pids are those of this system's process namespace: a run in another namespace (a container)
// sharing the same /tmp may look ended; its folder would still have to be ours by owner.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The two name forms, shared with the code that makes them (files.cpp).
inline constexpr const char* kTemporaryFolderPrefix = "pelmaro-";  // + pid + "-XXXXXX"
inline constexpr const char* kTemporaryFilePrefix = ".pelmaro-";   // + pid + "-n-r.tmp"
inline constexpr const char* kTemporaryFileSuffix = ".tmp";

// Called with the path of a photo that waits for its name ("临时C" + format) in the folder of
// an ended run; true when it has been moved somewhere safe. Without it, or when it says
// false, that folder is kept whole, so the photo is never lost.
using RescuePendingPhoto = std::function<bool(const std::string& photoPath)>;

// Removes the leftovers of ended runs: temporary folders in `temporaryBase`, temporary files
// in each of `folders` (empty entries are skipped). Returns how many were removed.
int RemoveLeftoversOfEndedRuns(const std::string& temporaryBase,
                               const std::vector<std::string>& folders,
                               const RescuePendingPhoto& rescue = {});

// The start-up call: TemporaryBase() and the given folders.
int RemoveLeftoversAtStartUp(const std::vector<std::string>& folders,
                             const RescuePendingPhoto& rescue = {});

// True when no process made from pid `pid` before `lastChanged` (the leftover's modification
// time) can still be running. For tests.
bool ProcessHasEnded(pid_t pid, time_t lastChanged);

// The pid in a leftover's name, or 0 when the name has neither form. For tests.
pid_t PidOfTemporaryFolderName(const std::string& name);
pid_t PidOfTemporaryFileName(const std::string& name);
