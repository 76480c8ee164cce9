// Start-up removes what killed runs left: their private temporary folders and the half-written
// files beside the photos of the batch save folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "camera/batch_settings_file.h"
#include "platform/files/files.h"
#include "workspace/main_window.h"

#include "common/program_records.h"
#include "common/test_support.h"

namespace {

using StartUpLeftovers = testsupport::ProgramTest;

TEST_F(StartUpLeftovers, AKilledRunsFoldersAndHalfWrittenPhotosGoAtTheNextStart) {
    testsupport::ScratchDir scratch("startup-leftovers");
    ASSERT_TRUE(scratch.ok());
    const std::string base = scratch.path() + "tmp/", photos = scratch.path() + "photos/";
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(photos.c_str(), 0755), 0);
    // The child exits at once and is reaped, which yields a process number that was real but no
    // longer belongs to a running process. Without the waitpid it would linger as a zombie, and
    // its number would still count as in use. _exit keeps the child from running the exit handlers
    // copied from the test program.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string pid = std::to_string(child);

    const std::string folder = base + "pelmaro-" + pid + "-Ab12Cd/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // With a file inside, the folder cannot go by a plain rmdir; its contents have to be removed
    // first.
    ASSERT_TRUE(CreateNewFileExclusive(folder + "临时F.bmp", std::string("BM")));
    const std::string halfPhoto = photos + ".pelmaro-" + pid + "-3-4711.tmp";
    ASSERT_TRUE(CreateNewFileExclusive(halfPhoto, std::string("half")));
    // An ordinary photo beside the leftover, which has to survive the clean-up.
    ASSERT_TRUE(CreateNewFileExclusive(photos + "0001.jpg", std::string("a photo")));

    const testsupport::SettingsFolderGuard settings(scratch.path());
    const std::string halfSettings = scratch.path() + ".pelmaro-" + pid + "-0-1.tmp";
    ASSERT_TRUE(CreateNewFileExclusive(halfSettings, std::string("half")));
    // The settings name the photo folder without its final slash, so ".../photos/" is written as
    // ".../photos".
    ASSERT_TRUE(WriteFileAtomically(
        BatchSettingsFilePath(), "[保存目录]\n目录=" + photos.substr(0, photos.size() - 1) + "\n"));
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string restore = oldTmp ? oldTmp : "";
    setenv("TMPDIR", base.c_str(), 1);
    LoadMainWindow(false);
    if (restore.empty()) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", restore.c_str(), 1);
    }

    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(halfPhoto));
    EXPECT_FALSE(FileExists(halfSettings));
    EXPECT_TRUE(FileExists(photos + "0001.jpg"));
}

}  // namespace
