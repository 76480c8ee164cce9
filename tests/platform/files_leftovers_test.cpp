// What killed runs leave behind, and its removal at the next start: only the program's own
// leftovers of processes that have ended, never anything else.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/leftovers.h"

#include "common/test_support.h"

namespace {

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// Names in `folder` beginning with `prefix`.
std::set<std::string> NamesStarting(const std::string& folder, const std::string& prefix) {
    std::set<std::string> found;
    for (const std::string& name : Names(folder))
        if (name.rfind(prefix, 0) == 0) found.insert(name);
    return found;
}

// The pid of a process that has ended (and been reaped).
pid_t EndedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

void MakeFolder(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void MakeFile(const std::string& path, const std::string& bytes = "x") {
    ASSERT_TRUE(CreateNewFileExclusive(path, bytes)) << path;
}

// A child process that makes its private temporary folder under `base` (with a scratch file
// in it, as a rotation does) and then waits, alive, until Release() lets it _exit without any
// clean-up, as a killed run ends.
class RunThatWillBeKilled {
public:
    RunThatWillBeKilled(const std::string& base, const std::string& saveFolder) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            setenv("TMPDIR", base.c_str(), 1);
            const std::string folder = PrivateTempFolder();
            const bool ok = folder.rfind(base, 0) == 0 &&
                            WriteFileAtomically(folder + "临时E.bmp", std::string("BM")) &&
                            CreateNewFileExclusive(
                                saveFolder + ".pelmaro-" + std::to_string(getpid()) + "-0-1.tmp",
                                std::string("half a photo"));
            (void)!write(ready[1], ok ? "1" : "0", 1);
            char c;
            (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char c = '0';
        ok_ = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == '1';
        close(ready[0]);
    }
    ~RunThatWillBeKilled() { Release(); }

    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }
    void Release() {
        if (pid_ <= 0) return;
        close(release_[1]);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool ok_ = false;
};

class LeftoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        MakeFolder(base_, 0700);
        MakeFolder(save_, 0755);
    }

    int RemoveNow() { return RemoveLeftoversOfEndedRuns(base_, {save_}); }

    testsupport::ScratchDir scratch_{"leftovers"};
    const std::string base_ = scratch_.path() + "tmp/";
    const std::string save_ = scratch_.path() + "photos/";
};

TEST(LeftoverNames, OnlyTheExactFormsCarryAPid) {
    const struct {
        const char* name;
        pid_t folderPid, filePid;
    } cases[] = {
        {"pelmaro-4242-aB3xY9", 4242, 0},
        {"pelmaro-4242-aB3xY", 0, 0},    // five
        {"pelmaro-4242-aB3xY9z", 0, 0},  // seven
        {"pelmaro-4242-aB-xY9", 0, 0},
        {"pelmaro-04242-aB3xY9", 0, 0},
        {"pelmaro-0-aB3xY9", 0, 0},
        {"pelmaro-99999999999-aB3xY9", 0, 0},
        {"pelmaro-test-aB3xY9", 0, 0},  // the tests' own scratch folders
        {"pelmaro-aB3xY9", 0, 0},       // the form before the pid was added: never ours to judge
        {"Pelmaro-4242-aB3xY9", 0, 0},
        {".pelmaro-4242-0-17.tmp", 0, 4242},
        {".pelmaro-4242-12-999999.tmp", 0, 4242},
        {".pelmaro-4242-0-17.tmp.bak", 0, 0},
        {".pelmaro-4242-0-17.TMP", 0, 0},
        {".pelmaro-4242-0.tmp", 0, 0},
        {".pelmaro-4242-00-17.tmp", 0, 0},
        {"pelmaro-4242-0-17.tmp", 0, 0},
        {".pelmaro-x-0-17.tmp", 0, 0},
        {".pelmaro-4242-0-17-1.tmp", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PidOfTemporaryFolderName(c.name), c.folderPid) << c.name;
        EXPECT_EQ(PidOfTemporaryFileName(c.name), c.filePid) << c.name;
    }
}

// A pid that runs again belongs to another process when that process started after the
// leftover was last changed.
TEST(LeftoverPids, AnEndedProcessOrAPidGivenOutAgain) {
    const time_t now = std::time(nullptr);
    EXPECT_TRUE(ProcessHasEnded(EndedPid(), now));
    EXPECT_FALSE(ProcessHasEnded(getpid(), now - 3600));
    EXPECT_FALSE(ProcessHasEnded(getppid(), now));
    const pid_t fresh = fork();
    if (fresh == 0) {
        pause();
        _exit(0);
    }
    EXPECT_FALSE(ProcessHasEnded(fresh, now));        // it may have made it
    EXPECT_TRUE(ProcessHasEnded(fresh, now - 3600));  // an hour before it started: not its own
    kill(fresh, SIGKILL);
    waitpid(fresh, nullptr, 0);
}

// A run killed in the middle of writing a photo leaves the hidden temporary file beside it and
// its private temporary folder; the next start removes both, and nothing else.
TEST_F(LeftoversTest, AWriterKilledMidWriteLeavesNothingAfterTheNextStart) {
    const std::string photo = save_ + "0001.jpg";
    const std::vector<uint8_t> big(8 << 20, 0x5a);
    pid_t killed = -1;
    std::set<std::string> halfWritten;
    // The kill lands while a temporary file is there nearly always (the write and its flush
    // take far longer than the rename); a kill that lands between writes is tried again.
    for (int attempt = 0; attempt < 20 && halfWritten.empty(); ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("TMPDIR", base_.c_str(), 1);
            if (PrivateTempFolder().rfind(base_, 0) != 0) _exit(2);
            WriteFileAtomically(PrivateTempFolder() + "临时E.bmp", std::string("BM"));
            for (;;) WriteFileAtomically(photo, big);
        }
        const std::string prefix = ".pelmaro-" + std::to_string(child) + "-";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (NamesStarting(save_, prefix).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        killed = child;
        halfWritten = NamesStarting(save_, prefix);
    }
    ASSERT_EQ(halfWritten.size(), 1u) << "no kill landed during a write";
    const std::set<std::string> folders =
        NamesStarting(base_, "pelmaro-" + std::to_string(killed) + "-");
    ASSERT_EQ(folders.size(), 1u);

    EXPECT_GE(RemoveNow(), 2);
    EXPECT_TRUE(NamesStarting(save_, ".pelmaro-").empty());
    EXPECT_TRUE(Names(base_).empty());
    const std::set<std::string> photos = Names(save_);
    EXPECT_TRUE(photos.empty() || photos == std::set<std::string>{"0001.jpg"});
}

// While the run that made them is alive, its folder and its temporary file stay; once it has
// ended without cleaning up, they go.
TEST_F(LeftoversTest, ARunningProcessKeepsItsOwnUntilItHasEnded) {
    RunThatWillBeKilled run(base_, save_);
    ASSERT_TRUE(run.ok());
    const pid_t pid = run.pid();
    const std::string tempFile = ".pelmaro-" + std::to_string(pid) + "-0-1.tmp";
    ASSERT_EQ(NamesStarting(base_, "pelmaro-" + std::to_string(pid) + "-").size(), 1u);

    EXPECT_EQ(RemoveNow(), 0);
    EXPECT_EQ(NamesStarting(base_, "pelmaro-" + std::to_string(pid) + "-").size(), 1u);
    EXPECT_EQ(Names(save_), std::set<std::string>{tempFile});

    run.Release();
    EXPECT_EQ(RemoveNow(), 2);
    EXPECT_TRUE(Names(base_).empty());
    EXPECT_TRUE(Names(save_).empty());
}

// Names that only look like ours, things of the right name but the wrong kind, and what links
// point to, all stay; only the two real leftovers of an ended pid go.
TEST_F(LeftoversTest, LookAlikesLinksAndOtherKindsStay) {
    const std::string dead = std::to_string(EndedPid());
    const std::string victim = scratch_.path() + "victim/";
    MakeFolder(victim, 0755);
    MakeFile(victim + "keep.jpg");

    // The real ones, one holding a link out of it.
    const std::string realFolder = base_ + "pelmaro-" + dead + "-Ab12Cd";
    MakeFolder(realFolder, 0700);
    ASSERT_EQ(symlink(victim.c_str(), (realFolder + "/out").c_str()), 0);
    MakeFolder(realFolder + "/sub", 0700);
    MakeFile(realFolder + "/sub/临时F.bmp");
    MakeFile(save_ + ".pelmaro-" + dead + "-5-6.tmp");

    const std::vector<std::string> baseLookAlikes = {
        "pelmaro-" + dead + "-Ab12C",   "pelmaro-" + dead + "-Ab12Cde",
        "pelmaro-" + dead + "-Ab-2Cd",  "pelmaro-0" + dead + "-Ab12Cd",
        "xpelmaro-" + dead + "-Ab12Cd", "pelmaro-Ab12Cd",
    };
    for (const std::string& name : baseLookAlikes) MakeFolder(base_ + name, 0700);
    MakeFolder(base_ + "pelmaro-" + dead + "-Shared", 0755);  // not private: not ours
    MakeFile(base_ + "pelmaro-" + dead + "-AFile1");
    ASSERT_EQ(symlink(victim.c_str(), (base_ + "pelmaro-" + dead + "-Linked").c_str()), 0);

    const std::vector<std::string> saveLookAlikes = {
        ".pelmaro-" + dead + "-1-2.tmp.bak", ".pelmaro-" + dead + "-1.tmp",
        "pelmaro-" + dead + "-1-2.tmp",      ".pelmaro-" + dead + "-1-2.TMP",
        ".pelmaro-" + dead + "-01-2.tmp",    "0001.jpg",
    };
    for (const std::string& name : saveLookAlikes) MakeFile(save_ + name);
    MakeFolder(save_ + ".pelmaro-" + dead + "-7-8.tmp", 0700);  // a folder of a file's name
    ASSERT_EQ(
        symlink((victim + "keep.jpg").c_str(), (save_ + ".pelmaro-" + dead + "-3-4.tmp").c_str()),
        0);

    std::set<std::string> baseBefore = Names(base_), saveBefore = Names(save_);
    baseBefore.erase("pelmaro-" + dead + "-Ab12Cd");
    saveBefore.erase(".pelmaro-" + dead + "-5-6.tmp");

    EXPECT_EQ(RemoveNow(), 2);
    EXPECT_EQ(Names(base_), baseBefore);
    EXPECT_EQ(Names(save_), saveBefore);
    EXPECT_EQ(Names(victim), std::set<std::string>{"keep.jpg"});

    // Somebody else's folder of our name and an ended pid is theirs to remove.
    if (geteuid() == 0) {
        const std::string theirs = base_ + "pelmaro-" + dead + "-Theirs";
        MakeFolder(theirs, 0700);
        ASSERT_EQ(chown(theirs.c_str(), 1234, 1234), 0);
        EXPECT_EQ(RemoveNow(), 0);
        EXPECT_TRUE(FolderExists(theirs));
    }
}

// A folder whose pid runs again, but in a process that started after the folder last changed,
// is a leftover all the same.
TEST_F(LeftoversTest, APidGivenOutAgainDoesNotSaveALeftover) {
    const pid_t fresh = fork();
    if (fresh == 0) {
        pause();
        _exit(0);
    }
    const std::string folder = base_ + "pelmaro-" + std::to_string(fresh) + "-Ab12Cd";
    MakeFolder(folder, 0700);
    const timespec anHourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), anHourAgo, 0), 0);
    EXPECT_EQ(RemoveNow(), 1);
    EXPECT_FALSE(FileExists(folder));
    kill(fresh, SIGKILL);
    waitpid(fresh, nullptr, 0);
}

// A photo that was waiting for its name when the run was killed is never removed: its folder
// stays unless the photo could be taken somewhere safe first.
TEST_F(LeftoversTest, APhotoWaitingForItsNameIsKeptOrTakenAway) {
    const std::string folder = base_ + "pelmaro-" + std::to_string(EndedPid()) + "-Ab12Cd/";
    MakeFolder(folder, 0700);
    MakeFile(folder + "临时C.JPG", "the photo");
    MakeFile(folder + "临时E.bmp");

    EXPECT_EQ(RemoveNow(), 0);
    EXPECT_TRUE(FileExists(folder + "临时C.JPG"));
    EXPECT_EQ(RemoveLeftoversOfEndedRuns(base_, {}, [](const std::string&) { return false; }), 0);
    EXPECT_TRUE(FileExists(folder + "临时C.JPG"));

    std::vector<std::string> offered;
    const auto takeAway = [&](const std::string& path) {
        offered.push_back(path);
        return rename(path.c_str(), (save_ + "rescued.JPG").c_str()) == 0;
    };
    EXPECT_EQ(RemoveLeftoversOfEndedRuns(base_, {}, takeAway), 1);
    EXPECT_EQ(offered, std::vector<std::string>{folder + "临时C.JPG"});
    EXPECT_FALSE(FileExists(folder));
    std::string bytes;
    EXPECT_TRUE(ReadFile(save_ + "rescued.JPG", bytes));
    EXPECT_EQ(bytes, "the photo");
}

// The private temporary folder carries the pid of its process, so that a later start knows it.
TEST(PrivateTempFolderName, CarriesThePid) {
    testsupport::ScratchDir scratch("tempname");
    ASSERT_TRUE(scratch.ok());
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", scratch.path().c_str(), 1);
        const std::string folder = PrivateTempFolder();
        const std::string name =
            folder.substr(scratch.path().size(), folder.size() - scratch.path().size() - 1);
        _exit(PidOfTemporaryFolderName(name) == getpid() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
