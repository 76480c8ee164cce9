#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/files.h"

#include "common/test_support.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.path();
    }

    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }

    std::string Content(const std::string& path) const {
        std::string bytes;
        EXPECT_TRUE(ReadFile(path, bytes)) << path;
        return bytes;
    }

    testsupport::ScratchDir scratch_{"files-test"};
    std::string dir_;
};

// Writes beyond `limit` bytes fail with EFBIG (instead of killing the process), even as root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(FilesTest, ExistenceOfFilesAndFolders) {
    ASSERT_TRUE(WriteFileAtomically(dir_ + "a.txt", std::string("x")));
    ASSERT_EQ(mkdir((dir_ + "sub").c_str(), 0755), 0);
    EXPECT_TRUE(FileExists(dir_ + "a.txt"));
    EXPECT_TRUE(FileExists(dir_ + "sub"));
    EXPECT_TRUE(FileExists(dir_ + "sub/"));
    EXPECT_TRUE(FolderExists(dir_ + "sub"));
    EXPECT_FALSE(FolderExists(dir_ + "a.txt"));
    EXPECT_FALSE(FileExists(dir_ + "A.TXT"));
    EXPECT_FALSE(FileExists(dir_ + "a.tx"));
    EXPECT_FALSE(FileExists(dir_ + "a.txt/b"));
    EXPECT_FALSE(FileExists(dir_ + "*.txt"));  // no wildcards on this system
    EXPECT_FALSE(FileExists(""));

    std::string bytes = "left alone";
    EXPECT_FALSE(ReadFile(dir_ + "missing", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadFile(dir_ + "sub", bytes));
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesKeepingPermissions) {
    const std::string path = dir_ + "设置.ini";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("first")));
    EXPECT_EQ(Content(path), "first");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    const std::vector<uint8_t> second = {'s', 0, 'c'};
    ASSERT_TRUE(WriteFileAtomically(path, second));
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, second);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(WriteFileAtomically(path, std::string()));
    EXPECT_EQ(Content(path), "");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"设置.ini"});
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string path = dir_ + "photo.bmp";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old content")));
    {
        FileSizeLimit limit(64);  // the new bytes cannot be written whole
        EXPECT_FALSE(WriteFileAtomically(path, std::string(4096, 'n')));
    }
    EXPECT_EQ(Content(path), "old content");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"photo.bmp"});

    // A folder in the way is not replaced by a file.
    ASSERT_EQ(mkdir((dir_ + "folder").c_str(), 0755), 0);
    EXPECT_FALSE(WriteFileAtomically(dir_ + "folder", std::string("x")));
    EXPECT_TRUE(FolderExists(dir_ + "folder"));

    // A path under a regular file, a name too long for the file system, a folder path.
    EXPECT_FALSE(WriteFileAtomically(path + "/inner.txt", std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(dir_ + std::string(300, 'n'), std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(dir_, std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(dir_ + "no-such-folder/x", std::string("x")));

    std::vector<std::string> entries = Entries(dir_);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder", "photo.bmp"}));
    EXPECT_EQ(Content(path), "old content");
}

TEST_F(FilesTest, ExclusiveCreateNeverReplacesAnything) {
    const std::string path = dir_ + "0001.jpg";
    ASSERT_TRUE(CreateNewFileExclusive(path, std::string("shot one")));
    EXPECT_EQ(Content(path), "shot one");

    EXPECT_FALSE(CreateNewFileExclusive(path, std::string("shot two")));
    EXPECT_EQ(Content(path), "shot one");

    ASSERT_EQ(mkdir((dir_ + "0002.jpg").c_str(), 0755), 0);
    EXPECT_FALSE(CreateNewFileExclusive(dir_ + "0002.jpg", std::string("x")));

    // A link whose target is missing still occupies the name.
    ASSERT_EQ(symlink((dir_ + "nowhere").c_str(), (dir_ + "0003.jpg").c_str()), 0);
    EXPECT_FALSE(CreateNewFileExclusive(dir_ + "0003.jpg", std::string("x")));
    EXPECT_FALSE(FileExists(dir_ + "nowhere"));

    {
        FileSizeLimit limit(64);
        EXPECT_FALSE(CreateNewFileExclusive(dir_ + "0004.jpg", std::string(4096, 'n')));
    }
    EXPECT_FALSE(FileExists(dir_ + "0004.jpg"));

    std::vector<std::string> entries = Entries(dir_);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"0001.jpg", "0002.jpg", "0003.jpg"}));
}

TEST(Folders, ProgramAndSettingsFolders) {
    const std::string program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    EXPECT_TRUE(FileExists(program + "pelmaro_tests_platform"));

    ASSERT_TRUE(MakeProgramFolderCurrent());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd) + "/", program);

    EXPECT_EQ(SettingsFolder(), program);  // the build folder is writable
    {
        const testsupport::SettingsFolderGuard settings("/tmp/somewhere");
        EXPECT_EQ(SettingsFolder(), "/tmp/somewhere/");
    }
    EXPECT_EQ(SettingsFolder(), program);
}

TEST(Folders, PrivateTempFolderIsOursAloneAndGoesAwayWhenEmpty) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", "/tmp", 1);
        const std::string folder = PrivateTempFolder();
        struct stat st;
        const bool good = !folder.empty() && folder.back() == '/' &&
                          folder.rfind("/tmp/", 0) == 0 && folder == PrivateTempFolder() &&
                          stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                          (st.st_mode & 0777) == 0700;
        const std::string message = (good ? "ok " : "bad ") + folder;
        (void)!write(pipeFds[1], message.data(), message.size());
        close(pipeFds[1]);
        std::exit(0);  // runs the exit handlers
    }
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(message.rfind("ok ", 0), 0u) << message;
    EXPECT_FALSE(FileExists(message.substr(3)));
}

}  // namespace
