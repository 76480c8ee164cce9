#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/imaging/decode.h"
#include "platform/profile/profile.h"

#include "common/test_support.h"

namespace {

// gtest builds a new fixture object for each test, so each test has a scratch folder of its own.
// If the folder could not be made, the ASSERT in SetUp keeps the test body from running.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.path();
    }

    // Hidden names are kept, so a temporary that starts with a dot shows too. readdir promises no
    // order, so a test that expects several names sorts them first. A folder that cannot be opened
    // gives an empty list.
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
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(ReadFile(path, bytes)) << path;
        return bytes;
    }

    testsupport::ScratchDir scratch_{"files-test"};
    // Ends in "/", so names are appended to it directly.
    std::string dir_;
};

// Writes beyond `limit` bytes fail with EFBIG (instead of killing the process), even as root.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, since its default action ends the process.
    // Only the soft limit is lowered, so it can be raised again without privileges. With a limit
    // of 64, a write of 4096 bytes gets 64 of them down and the next attempt fails. The limit
    // holds for the whole process, so keep the guard in a small block.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old signal handling returns, so at no moment can a long
        // write kill the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// Runs `body` in a child process and gives its exit code; -1 when it has not finished within
// `seconds` (it is then killed), so a read that blocks fails the test instead of hanging it.
int InChild(const std::function<int()>& body, int seconds = 10) {
    const pid_t child = fork();
    // _exit skips the exit handlers and does not flush output buffers copied from the parent,
    // which would print their text twice. A gtest failure recorded in the child would be lost, so
    // bodies report by return value, of which only the low 8 bits arrive.
    if (child == 0) _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child is still running, so the loop can watch the
    // deadline between naps of 10 ms.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, so that no zombie stays behind.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal also counts as -1, so a crash cannot pass for an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops to an unprivileged user in a child (tests run as root here), so that folder
// permissions apply.
bool BecomeNobody() { return setgid(65534) == 0 && setuid(65534) == 0; }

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

    // Starts with text in it, to show that a failed read empties the result.
    std::string bytes = "left alone";
    EXPECT_FALSE(ReadFile(dir_ + "missing", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadFile(dir_ + "sub", bytes));
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesKeepingPermissions) {
    const std::string path = dir_ + "设置.ini";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("first")));
    EXPECT_EQ(Content(path), "first");
    // A mode other than the usual 0644 of a new file, so a replacement that took default
    // permissions would show.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    // The zero byte in the middle shows that the length counts, not a terminator.
    const std::vector<uint8_t> second = {'s', 0, 'c'};
    ASSERT_TRUE(WriteFileAtomically(path, second));
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, second);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Empty content is a valid write: the file stays, with no bytes in it.
    ASSERT_TRUE(WriteFileAtomically(path, std::string()));
    EXPECT_EQ(Content(path), "");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"设置.ini"});
}

// A scratch file is replaced as whole as any other, only not flushed: a write that cannot
// finish leaves the old bytes and no temporary behind.
TEST_F(FilesTest, ScratchFilesAreReplacedWhole) {
    const std::string path = dir_ + "临时F.bmp";
    ASSERT_TRUE(ReplaceScratchFile(path, std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_TRUE(ReplaceScratchFile(path, std::vector<uint8_t>{'n', 'e', 'w', '!'}));
    EXPECT_EQ(Content(path), "new!");
    {
        FileSizeLimit limit(64);
        EXPECT_FALSE(ReplaceScratchFile(path, std::vector<uint8_t>(4096, 'n')));
    }
    EXPECT_EQ(Content(path), "new!");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"临时F.bmp"});
    EXPECT_FALSE(ReplaceScratchFile(dir_ + "no-such-folder/x", std::vector<uint8_t>{'x'}));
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
    // 300 bytes is over the 255 that common Linux file systems allow for one name.
    EXPECT_FALSE(WriteFileAtomically(dir_ + std::string(300, 'n'), std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(dir_, std::string("x")));
    EXPECT_FALSE(WriteFileAtomically(dir_ + "no-such-folder/x", std::string("x")));

    std::vector<std::string> entries = Entries(dir_);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder", "photo.bmp"}));
    EXPECT_EQ(Content(path), "old content");
}

// Each read runs in a child with a time limit, because a reader that waited on the pipe or
// followed the endless device would otherwise hang the whole run.
TEST_F(FilesTest, ReadsTakeOnlyRegularFilesWithinTheCapAndNeverWait) {
    const std::string fifo = dir_ + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string zero = dir_ + "zero";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string file = dir_ + "ten";
    ASSERT_TRUE(WriteFileAtomically(file, std::string("0123456789")));
    const std::string link = dir_ + "link";
    // The link leads to a regular file and is readable, while the link to /dev/zero is refused:
    // the target decides. The cap is inclusive, so ten bytes pass at 10 and fail at 9.
    ASSERT_EQ(symlink("ten", link.c_str()), 0);
    const struct {
        std::string path;
        uint64_t cap;
        bool read;
    } cases[] = {
        {fifo, kDefaultReadLimit, false},  // an ordinary open waits for a writer for ever
        {zero, kDefaultReadLimit, false},  // /dev/zero never ends
        {dir_, kDefaultReadLimit, false}, {file, 9, false}, {file, 10, true}, {link, 10, true},
    };
    for (const auto& c : cases) {
        // Exit codes: 1 when both overloads read the file, 0 when both refuse, 3 when they
        // disagree, 4 for wrong text. A read that blocks gives -1 and so matches neither
        // expectation.
        const int code = InChild([&] {
            std::string text;
            std::vector<uint8_t> bytes;
            const bool a = ReadFile(c.path, text, c.cap), b = ReadFile(c.path, bytes, c.cap);
            if (a != b) return 3;
            if (a && text != "0123456789") return 4;
            return a ? 1 : 0;
        });
        EXPECT_EQ(code, c.read ? 1 : 0) << c.path << " cap " << c.cap;
    }
    // The picture decoder reads through the same reader.
    EXPECT_EQ(InChild([&] {
                  imaging::Bytes bytes;
                  return imaging::ReadFileBytes(fifo, bytes) || imaging::ReadFileBytes(zero, bytes)
                             ? 1
                             : 0;
              }),
              0);
}

TEST_F(FilesTest, WritesGoThroughLinksToTheirTargets) {
    ASSERT_EQ(mkdir((dir_ + "real").c_str(), 0755), 0);
    const std::string target = dir_ + "real/设置.ini";
    ASSERT_TRUE(WriteFileAtomically(target, std::string("old")));
    // A relative target counts from the folder that holds the link, not from the current folder.
    ASSERT_EQ(symlink("real/设置.ini", (dir_ + "relative").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "relative").c_str(), (dir_ + "chain").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "real/new.ini").c_str(), (dir_ + "dangling").c_str()), 0);
    for (const char* name : {"relative", "chain"}) {
        ASSERT_TRUE(WriteFileAtomically(dir_ + name, std::string(name)));
        struct stat st;
        // lstat looks at the link itself. A replacement that renamed its temporary over the link's
        // name would leave a regular file here.
        ASSERT_EQ(lstat((dir_ + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        EXPECT_EQ(Content(target), name);
    }
    ASSERT_TRUE(WriteFileAtomically(dir_ + "dangling", std::string("made")));
    EXPECT_EQ(Content(dir_ + "real/new.ini"), "made");
    // The listing of the target's folder shows that no temporary stayed beside the real file.
    std::vector<std::string> entries = Entries(dir_ + "real");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"new.ini", "设置.ini"}));

    // The two links point at each other, so following them never reaches a file; the write has to
    // give up and report NotAFile.
    ASSERT_EQ(symlink((dir_ + "loop2").c_str(), (dir_ + "loop1").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "loop1").c_str(), (dir_ + "loop2").c_str()), 0);
    WriteFailure why = WriteFailure::None;
    EXPECT_FALSE(WriteFileAtomically(dir_ + "loop1", std::string("x"), &why));
    EXPECT_EQ(why, WriteFailure::NotAFile);
}

TEST_F(FilesTest, ReplacedFileKeepsOwnerAndGroupButNeverSetIdBits) {
    const std::string path = dir_ + "tool.bin";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old")));
    ASSERT_EQ(chmod(path.c_str(), 06755), 0);
    // Only root may give a file to another user, so ownership is checked only then; the mode is
    // checked either way.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 1234, 4321), 0);
    }
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new")));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    EXPECT_EQ(Content(path), "new");
}

// The file itself may be written, but its folder takes no new names, so there is no place for a
// temporary. The write then fails with NoTemporary instead of overwriting in place, and the old
// bytes stay.
TEST_F(FilesTest, FolderThatTakesNoTemporarySaysSoAndKeepsTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);  // nobody may not create files here ...
    const std::string path = dir_ + "photo.jpg";
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old")));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);  // ... but may write the file itself
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    const int code = InChild([&] {
        // Code 9 means the scene was not as needed, 1 that the write went through, and 2 that it
        // failed for another reason.
        if (!BecomeNobody() || access(path.c_str(), W_OK) != 0) return 9;
        WriteFailure why = WriteFailure::None;
        if (WriteFileAtomically(path, std::string("new"), &why)) return 1;
        return why == WriteFailure::NoTemporary ? 0 : 2;
    });
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Content(path), "old");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"photo.jpg"});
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
    // The link was not followed either: no file appeared at its target.
    EXPECT_FALSE(FileExists(dir_ + "nowhere"));

    {
        FileSizeLimit limit(64);
        EXPECT_FALSE(CreateNewFileExclusive(dir_ + "0004.jpg", std::string(4096, 'n')));
    }
    // A creation that fails halfway takes its partial file away, so the name is free again.
    EXPECT_FALSE(FileExists(dir_ + "0004.jpg"));

    std::vector<std::string> entries = Entries(dir_);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"0001.jpg", "0002.jpg", "0003.jpg"}));
}

// A settings file made read-only is never rewritten: not by an ordinary user, whom the system
// refuses, and not by root, whom it would let, since the file's own mode says read-only (as
// an editor reads it). A file we may write but in a folder others may write too is refused
// by the same rule, so the rename cannot do what a write may not.
TEST_F(FilesTest, AFileWeMayNotWriteIsNeverReplaced) {
    const std::string path = dir_ + "批量速拍设置.ini";
    const std::string old = "[保存目录]\n目录=/srv\n";
    ASSERT_TRUE(WriteFileAtomically(path, old));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const auto refused = [&](const std::string& file) {
        WriteFailure why = WriteFailure::None;
        const bool written = WriteFileAtomically(file, std::string("new"), &why);
        const bool profileWritten = WriteProfileString(file, "保存目录", "目录", "/home");
        return !written && !profileWritten && why == WriteFailure::NotPermitted;
    };
    EXPECT_TRUE(refused(path));  // whoever runs the tests, root included
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(Content(path), old);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"批量速拍设置.ini"});

    // Writable again, it is written as ever.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(WriteProfileString(path, "保存目录", "目录", "/home"));
    EXPECT_EQ(Content(path), "[保存目录]\n目录=/home\n");

    if (geteuid() != 0) return;
    // As an ordinary user, in a folder everybody may write: our own read-only file, and
    // root's file we may read but not write, both stay.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const std::string own = dir_ + "own.ini", roots = dir_ + "roots.ini";
    ASSERT_TRUE(WriteFileAtomically(own, old));
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(own.c_str(), 0444), 0);
    ASSERT_TRUE(WriteFileAtomically(roots, old));
    ASSERT_EQ(chmod(roots.c_str(), 0644), 0);
    const int code = InChild([&] {
        if (!BecomeNobody()) return 9;
        return (refused(own) ? 0 : 1) | (refused(roots) ? 0 : 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Content(own), old);
    EXPECT_EQ(Content(roots), old);
    ASSERT_EQ(stat(roots.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// A settings file that is a link into a folder others may write never leads the write to a
// file that is not ours, nor through a link somebody else planted; our own links to our own
// files are written through as before.
TEST_F(FilesTest, ALinkNeverLeadsToReplacingSomebodyElsesFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
    const std::string shared = dir_ + "shared/";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const std::string theirs = shared + "theirs.ini";
    ASSERT_TRUE(WriteFileAtomically(theirs, std::string("theirs")));
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(chown(theirs.c_str(), 1234, 1234), 0);
    const std::string mine = shared + "mine.ini";
    ASSERT_TRUE(WriteFileAtomically(mine, std::string("mine")));

    const auto refused = [&](const std::string& link) {
        WriteFailure why = WriteFailure::None;
        return !WriteFileAtomically(link, std::string("new"), &why) &&
               why == WriteFailure::NotPermitted;
    };
    // Root's link to another user's file.
    ASSERT_EQ(symlink(theirs.c_str(), (dir_ + "批量速拍设置.ini").c_str()), 0);
    EXPECT_TRUE(refused(dir_ + "批量速拍设置.ini"));
    // A link another user planted, to a file of ours.
    ASSERT_EQ(symlink(mine.c_str(), (shared + "planted.ini").c_str()), 0);
    ASSERT_EQ(lchown((shared + "planted.ini").c_str(), 1234, 1234), 0);
    EXPECT_TRUE(refused(shared + "planted.ini"));
    // An ordinary user's link to root's file that everybody may write.
    const std::string open = shared + "open.ini";
    ASSERT_TRUE(WriteFileAtomically(open, std::string("root's")));
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);
    const int code = InChild([&] {
        if (!BecomeNobody()) return 9;
        if (symlink(open.c_str(), (dir_ + "nobody.ini").c_str()) != 0) return 8;
        return refused(dir_ + "nobody.ini") ? 0 : 1;
    });
    EXPECT_EQ(code, 0);

    EXPECT_EQ(Content(theirs), "theirs");
    EXPECT_EQ(Content(mine), "mine");
    EXPECT_EQ(Content(open), "root's");
    struct stat st;
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    ASSERT_EQ(stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);

    // Our own link to our own file.
    ASSERT_EQ(symlink(mine.c_str(), (dir_ + "ours.ini").c_str()), 0);
    EXPECT_TRUE(WriteFileAtomically(dir_ + "ours.ini", std::string("new")));
    EXPECT_EQ(Content(mine), "new");
}

TEST(Folders, ProgramAndSettingsFolders) {
    const std::string program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    // Rests on the file name of the test executable; renaming that target breaks this check.
    EXPECT_TRUE(FileExists(program + "pelmaro_tests_platform"));

    // Changes the current folder of the whole process and does not put it back, so later tests in
    // the same run start from here.
    ASSERT_TRUE(MakeProgramFolderCurrent());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd) + "/", program);

    EXPECT_EQ(SettingsFolder(), program);  // a build folder is a portable copy
    {
        const testsupport::SettingsFolderGuard settings("/tmp/somewhere");
        // A folder given without a final "/" comes back with one.
        EXPECT_EQ(SettingsFolder(), "/tmp/somewhere/");
    }
    EXPECT_EQ(SettingsFolder(), program);
}

// Prefixes match whole folder names: /usrx/ and /optical/ begin with the letters of /usr and /opt
// but do not lie under them.
TEST(Folders, SystemPrefixesAreNeverPortable) {
    const struct {
        const char* folder;
        bool system;
    } cases[] = {
        {"/usr/bin/", true},         {"/usr/local/bin/", true},
        {"/opt/pelmaro/", true},     {"/bin/", true},
        {"/lib64/x/", true},         {"/etc/", true},
        {"/home/a/pelmaro/", false}, {"/tmp/x/", false},
        {"/usrx/", false},           {"/optical/", false},
        {"/media/stick/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
}

TEST(Folders, SettingsFileOfAPortableCopyOrOfTheUser) {
    testsupport::ScratchDir scratch("settings-rule");
    ASSERT_TRUE(scratch.ok());
    const std::string program = scratch.path() + "program/", user = scratch.path() + "user/";
    ASSERT_EQ(mkdir(program.c_str(), 0755), 0);
    const std::string name = "批量速拍设置.ini";

    // A writable program folder outside the system prefixes is a portable copy.
    EXPECT_EQ(ChooseSettingsFile(program, user, name), program + name);
    // An installed program keeps its settings with the user.
    EXPECT_EQ(ChooseSettingsFile("/usr/lib/pelmaro-not-installed/", user, name), user + name);
    EXPECT_TRUE(FolderExists(user));  // made, so that the first write finds it
    // rmdir takes only an empty folder, so this also shows that no settings file was made yet. The
    // part below then starts without a user folder.
    ASSERT_EQ(rmdir(user.c_str()), 0);

    // A program folder we may only read: its file is read, through a per-user copy.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(WriteFileAtomically(program + name, std::string("[保存目录]\n目录=/srv\n")));
    // The unprivileged user must be able to make the user folder here, and to read the program's
    // file but not write beside it.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(program.c_str(), 0555), 0);
    ASSERT_EQ(chmod((program + name).c_str(), 0644), 0);
    const int code = InChild([&] {
        if (!BecomeNobody()) return 9;
        // This first call also makes the copy that is read next. Code 1 means a wrong path, 2 a
        // missing or different copy, 3 that the second call chose another file.
        if (ChooseSettingsFile(program, user, name) != user + name) return 1;
        std::string bytes;
        if (!ReadFile(user + name, bytes) || bytes != "[保存目录]\n目录=/srv\n") return 2;
        // Once the user has a file, it is the one, whatever the program folder holds.
        return ChooseSettingsFile(program, user, name) == user + name ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
}

TEST(Folders, PrivateTempFolderIsOursAloneAndGoesAwayWithItsContents) {
    // The pipe brings back the verdict together with the folder's name, which the parent needs to
    // look for the folder once the child is gone.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", "/tmp", 1);
        const std::string folder = PrivateTempFolder();
        struct stat st;
        // The second call has to give the same folder, and mode 0700 keeps other users out.
        bool good = !folder.empty() && folder.back() == '/' && folder.rfind("/tmp/", 0) == 0 &&
                    folder == PrivateTempFolder() && stat(folder.c_str(), &st) == 0 &&
                    S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
        // Rotation and camera temporaries live in it; they go with it.
        const bool filled = WriteFileAtomically(folder + "临时E.bmp", std::string("BM")) &&
                            mkdir((folder + "sub").c_str(), 0700) == 0 &&
                            WriteFileAtomically(folder + "sub/x", std::string("x"));
        good = good && filled;
        const std::string message = (good ? "ok " : "bad ") + folder;
        (void)!write(pipeFds[1], message.data(), message.size());
        close(pipeFds[1]);
        // InChild would not do here: it leaves through _exit, which skips the handlers this test
        // is about.
        std::exit(0);  // runs the exit handlers
    }
    // While the parent held its own write end open, read would never report the end and the loop
    // below would wait for ever.
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    // Waits until the child has ended, and its exit handlers with it, before looking for the
    // folder.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(message.rfind("ok ", 0), 0u) << message;
    // Dropping the three characters of "ok " leaves the folder's path.
    EXPECT_FALSE(FileExists(message.substr(3)));
}

}  // namespace
