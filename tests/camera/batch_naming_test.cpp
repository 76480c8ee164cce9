// Names of batch photos: numbers, prefixes, shot times, collisions, hostile names, and
// writes into folders that refuse them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QTest>

#include "camera/batch_naming.h"
#include "platform/files/files.h"

#include "common/test_support.h"

namespace fs = std::filesystem;

namespace {

// Differs from Touch's default "old", so comparing bytes tells a new photo from a file that was
// there before.
const imaging::Bytes kPhoto = {'p', 'h', 'o', 't', 'o'};

// Lists folders and symbolic links as well as files. A set makes the comparison independent of the
// order in which the directory is read.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::string Folder(const testsupport::ScratchDir& dir) {
    std::string f = dir.path();
    f.pop_back();  // stored without the trailing "/"
    return f;
}

void Touch(const std::string& folder, const std::string& name, const std::string& bytes = "old") {
    testsupport::WriteBytes(folder + "/" + name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Month, day, hour, minute and second are all single digits, so any zero padding would show in the
// expected names.
const QDateTime kShotTime(QDate(2024, 3, 7), QTime(8, 5, 9));

// Each row gets a scratch folder of its own, is filled with `present`, and then takes one shot per
// expected name. The shots build on each other, because each photo stays in the folder and holds
// its name for the next.
TEST(BatchNaming, NamesFollowTheModeAndTakeTheFirstFreeOne) {
    struct Case {
        const char* what;
        int mode;
        const char* prefix;
        const char* format;
        const char* cellText;
        // An entry ending in "/" is made as a folder, any other as a file containing "old".
        std::vector<std::string> present;
        std::vector<std::string> expected;  // the names of successive shots
    };
    // With 0001.JPG and 0003.JPG present, the first shot fills 0002 and the second has to pass
    // 0003, giving 0004. Format and case matter to the match: neither 0001.JPG nor 0001.jpg holds
    // back a number for a different ending.
    const Case cases[] = {
        {"mode 1 in an empty folder", 1, "", ".JPG", "", {}, {"0001.JPG", "0002.JPG"}},
        {"mode 1 fills the gap first",
         1,
         "",
         ".JPG",
         "",
         {"0001.JPG", "0003.JPG"},
         {"0002.JPG", "0004.JPG"}},
        {"mode 1 counts each format apart",
         1,
         "",
         ".BMP",
         "",
         {"0001.JPG", "0002.JPG"},
         {"0001.BMP"}},
        {"mode 1 counts case apart", 1, "", ".JPG", "", {"0001.jpg"}, {"0001.JPG"}},
        {"names that are no number of ours",
         1,
         "",
         ".JPG",
         "",
         {"00001.JPG", "1.JPG", "0000.JPG", "x0001.JPG"},
         {"0001.JPG"}},
        {"a folder by the name blocks it", 1, "", ".JPG", "", {"0001.JPG/"}, {"0002.JPG"}},
        {"mode 2 prefix and number",
         2,
         "abc",
         ".JPG",
         "",
         {"0001.JPG", "abc0002.JPG"},
         {"abc0001.JPG", "abc0003.JPG"}},
        {"mode 2 with an empty prefix gives mode 1's names", 2, "", ".GIF", "", {}, {"0001.GIF"}},
        {"mode 1 takes no stored prefix", 1, "abc", ".JPG", "", {}, {"0001.JPG", "0002.JPG"}},
        {"mode 2 prefix from outside", 2, ".x\\y", ".JPG", "", {}, {"_x_y0001.JPG"}},
        {"mode 0 names by the time, the same second gets a suffix",
         0,
         "",
         ".JPG",
         "",
         {},
         {"2024-3-7 8-5-9.JPG", "2024-3-7 8-5-9—1.JPG", "2024-3-7 8-5-9—2.JPG"}},
        {"mode 4 cell text", 4, "", ".JPG", "X", {}, {"X.JPG", "X—1.JPG"}},
        {"mode 4 with X and X—1 present", 4, "", ".BMP", "X", {"X.BMP", "X—1.BMP"}, {"X—2.BMP"}},
        // Names made from outside text: "/" and "\" become "_", and so does a leading "." (a
        // name file managers hide).
        {"mode 4 climbing", 4, "", ".JPG", "../../evil", {}, {"_._.._evil.JPG"}},
        {"mode 4 backslashes", 4, "", ".JPG", "..\\..\\evil", {}, {"_._.._evil.JPG"}},
        {"mode 4 dot-dot", 4, "", ".JPG", "..", {}, {"_..JPG", "_.—1.JPG"}},
        {"mode 4 hidden", 4, "", ".GIF", ".hidden", {}, {"_hidden.GIF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir("naming");
        const std::string folder = Folder(dir);
        for (const std::string& p : c.present) {
            if (p.back() == '/') {
                fs::create_directory(folder + "/" + p);
            } else {
                Touch(folder, p);
            }
        }
        for (const std::string& name : c.expected) {
            // Built anew for each shot but with the same shot time, so in mode 0 the successive
            // shots fall in the same second and need the suffix.
            const BatchPhotoTarget t =
                BuildBatchPhotoPath(c.mode, folder, c.prefix, c.format, kShotTime, c.cellText);
            // The search is asked before the photo is created, and both must arrive at the same
            // path. Searching must not take the name itself, or the create after it would get the
            // next one.
            EXPECT_EQ(FirstFreePath(t), folder + "/" + name);
            const PhotoWrite w = CreateBatchPhoto(t, kPhoto);
            // Stops the test at the first failed write, since the names expected after it count on
            // this file being there.
            ASSERT_TRUE(w.written) << w.reason;
            EXPECT_EQ(w.path, folder + "/" + name);
            EXPECT_EQ(testsupport::ReadBytes(w.path), kPhoto);
        }
        // Files that were there before the shots must still hold "old": a photo may take a free
        // name but not overwrite one in use.
        for (const std::string& p : c.present) {
            if (p.back() != '/') {
                EXPECT_EQ(testsupport::ReadBytes(folder + "/" + p),
                          (std::vector<uint8_t>{'o', 'l', 'd'}))
                    << p;
            }
        }
    }
}

TEST(BatchNaming, AfterNineThousandNineHundredNinetyNineComesTenThousand) {
    testsupport::ScratchDir dir("naming-10000");
    const std::string folder = Folder(dir);
    // Takes up all the four-digit numbers from 0001 to 9999 with empty files, so the next free
    // number needs a fifth digit.
    for (int n = 1; n <= 9999; ++n) Touch(folder, SequenceNumberText(n) + ".JPG", "");
    const PhotoWrite w =
        CreateBatchPhoto(BuildBatchPhotoPath(1, folder, "", ".JPG", kShotTime, ""), kPhoto);
    ASSERT_TRUE(w.written);
    EXPECT_EQ(w.path, folder + "/10000.JPG");
}

// Photos that another program adds or removes between two shots count at the next one.
TEST(BatchNaming, ChangesMadeBetweenShotsCountAtTheNextShot) {
    testsupport::ScratchDir dir("naming-between");
    const std::string folder = Folder(dir);
    // One target serves all the shots in this test, so the free number has to be found at each
    // CreateBatchPhoto and not when the target is built.
    const BatchPhotoTarget t = BuildBatchPhotoPath(1, folder, "", ".JPG", kShotTime, "");
    ASSERT_EQ(CreateBatchPhoto(t, kPhoto).path, folder + "/0001.JPG");
    // A listing remembered from the first shot, and renewed only when the folder's time changes,
    // could miss this file and offer 0002 again.
    Touch(folder, "0002.JPG");  // at once, perhaps within the same clock tick
    ASSERT_EQ(CreateBatchPhoto(t, kPhoto).path, folder + "/0003.JPG");
    EXPECT_EQ(testsupport::ReadBytes(folder + "/0002.JPG"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The pause lets the removal below give the folder a time different from that of the last
    // shot.
    QTest::qSleep(30);  // past the folder's clock tick
    fs::remove(folder + "/0001.JPG");
    // The freed 0001 is the lowest gap and goes first. After that 0001 to 0003 are all held, so
    // the next shot gets 0004.
    EXPECT_EQ(CreateBatchPhoto(t, kPhoto).path, folder + "/0001.JPG");
    EXPECT_EQ(CreateBatchPhoto(t, kPhoto).path, folder + "/0004.JPG");
}

// A dangling symbolic link holds its name as a file does: the search and the create agree,
// so the photo takes the next name instead of being refused.
TEST(BatchNaming, ADanglingLinkHoldsItsName) {
    // The rows cover a name from cell text, one from the shot time and one from the number search.
    const struct {
        int mode;
        const char* cellText;
        const char* link;
        const char* expected;
    } cases[] = {
        {4, "L1", "L1.JPG", "L1—1.JPG"},
        {0, "", "2024-3-7 8-5-9.JPG", "2024-3-7 8-5-9—1.JPG"},
        {1, "", "0001.JPG", "0002.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        testsupport::ScratchDir dir("dangling");
        const std::string folder = Folder(dir);
        // The link points into a folder that does not exist. An existence check that follows links
        // would call the name free, while an exclusive create would fail because the link itself
        // is there.
        ASSERT_EQ(symlink("nowhere/gone.JPG", (folder + "/" + c.link).c_str()), 0);
        const BatchPhotoTarget t =
            BuildBatchPhotoPath(c.mode, folder, "", ".JPG", kShotTime, c.cellText);
        EXPECT_EQ(FirstFreePath(t), folder + "/" + c.expected);
        const PhotoWrite w = CreateBatchPhoto(t, kPhoto);
        ASSERT_TRUE(w.written) << w.reason;
        EXPECT_EQ(w.path, folder + "/" + c.expected);
        EXPECT_FALSE(FileExists(folder + "/nowhere")) << "nothing written through the link";
        // The link's own name still counts as taken after the shot, although its target does not
        // exist.
        EXPECT_TRUE(NameTaken(folder + "/" + c.link));
    }
}

// Where the folder's time keeps whole seconds (FAT keeps two), a photo deleted in the same
// second as the listing leaves that time as it was; its number is free again all the same.
TEST(BatchNaming, ACoarseFolderTimeStillGivesTheLowestFreeNumber) {
    testsupport::ScratchDir dir("coarse");
    const std::string folder = Folder(dir);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The two entries are the access time and the modification time, both cut to the whole second.
    const timespec times[2] = {{now.tv_sec, 0}, {now.tv_sec, 0}};  // as FAT keeps it
    // An ASSERT inside a lambda leaves only the lambda: a failure is recorded, but the test body
    // goes on.
    const auto coarseTime = [&] { ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0); };
    Touch(folder, "0001.JPG");
    Touch(folder, "0002.JPG");
    // Touch and remove both move the folder's time, so it is set back after each change and before
    // each question.
    coarseTime();
    EXPECT_EQ(LowestFreeNumber(folder, "", ".JPG"), 3u);
    fs::remove(folder + "/0001.JPG");
    coarseTime();  // the same tick: the folder's time did not move
    // The folder's time is the same as at the previous call, yet the answer must go from 3 to 1.
    // An answer kept by that time alone would still be 3.
    EXPECT_EQ(LowestFreeNumber(folder, "", ".JPG"), 1u);
    Touch(folder, "0001.JPG");
    coarseTime();
    EXPECT_EQ(LowestFreeNumber(folder, "", ".JPG"), 3u);
}

TEST(BatchNaming, ShotTimeHasNoLeadingZeros) {
    // Parts that have two digits by nature are kept whole; only the padding is absent.
    EXPECT_EQ(ShotTimeName(QDateTime(QDate(2013, 1, 20), QTime(11, 45, 23))), "2013-1-20 11-45-23");
    EXPECT_EQ(ShotTimeName(kShotTime), "2024-3-7 8-5-9");
    // Four digits are a minimum width: 7 is padded to 0007, while 12345 is not cut.
    EXPECT_EQ(SequenceNumberText(7), "0007");
    EXPECT_EQ(SequenceNumberText(12345), "12345");
}

TEST(BatchNaming, TheRootFolderIsJoinedWithOneSeparator) {
    // "/" already ends in the separator, so plain joining with another would give "//0001.JPG".
    EXPECT_EQ(PathInFolder("/", "0001.JPG"), "/0001.JPG");
    EXPECT_EQ(PathInFolder("/home/p", "0001.JPG"), "/home/p/0001.JPG");
}

// Names from outside (typed, prefixes, cell texts) stay one file name inside the folder.
TEST(BatchNaming, HostileNamesNeverLeaveTheFolder) {
    const std::string longName(300, 'a');
    std::string longChinese;
    // Each of these characters takes three bytes, 360 in all, so a cut made at a byte limit can
    // land inside one.
    for (int i = 0; i < 120; ++i) longChinese += "张";
    // The entry with a zero byte is built with its length, 10, because a plain literal would end
    // at the zero.
    const std::string names[] = {
        "../escape",
        "../../tmp/escape",
        "a/b/c",
        "/etc/passwd",
        "..",
        ".",
        "",
        "\\..\\x",
        std::string("nul\0inside", 10),
        "tab\there\nline\x7f",
        longName,
        longChinese,
        "…/…",
    };
    // The name is passed both as the prefix and as the cell text, so the same call tests mode 2
    // through the one and mode 4 through the other.
    for (int mode : {2, 4}) {
        testsupport::ScratchDir outer("hostile");
        // The save folder sits one level inside the scratch folder, so a name that climbs out by
        // one step leaves a trace in `outer`, whose listing is checked at the end.
        const std::string folder = outer.path() + "inner";
        fs::create_directory(folder);
        for (const std::string& name : names) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ": " + name);
            const BatchPhotoTarget t =
                BuildBatchPhotoPath(mode, folder, name, ".JPG", kShotTime, name);
            const PhotoWrite w = CreateBatchPhoto(t, kPhoto);
            ASSERT_TRUE(w.written) << w.reason;
            EXPECT_EQ(FolderOfPath(w.path), folder + "/");
            const std::string file = w.path.substr(folder.size() + 1);
            EXPECT_LE(file.size(), kMaxFileNameBytes);
            EXPECT_EQ(file.find('/'), std::string::npos);
            EXPECT_TRUE(file.ends_with(".JPG"));
            EXPECT_NE(file.front(), '.') << "a hidden name";
            EXPECT_EQ(file.find('\\'), std::string::npos);
            // QString replaces malformed UTF-8 while decoding, so a name cut in the middle of a
            // character does not come back the same.
            EXPECT_TRUE(QString::fromStdString(file).toStdString() == file)
                << "cut inside a character";
        }
        EXPECT_EQ(Listing(outer.path()), std::set<std::string>{"inner"});
        // Different inputs may be reduced to the same name. A lower count would mean that one
        // photo had replaced another.
        EXPECT_EQ(Listing(folder).size(), std::size(names));  // every shot its own file
    }
}

TEST(BatchNaming, LongNamesKeepTheirEndingAndStillTakeASuffix) {
    testsupport::ScratchDir dir("long");
    const std::string folder = Folder(dir);
    std::string name;
    for (int i = 0; i < 100; ++i) name += "王";  // 300 bytes
    // The same target is used for both shots, so the second one finds its name taken and needs the
    // suffix.
    const BatchPhotoTarget t = NamedPhotoTarget(folder, name, ".JPG");
    const PhotoWrite first = CreateBatchPhoto(t, kPhoto);
    const PhotoWrite second = CreateBatchPhoto(t, kPhoto);
    ASSERT_TRUE(first.written && second.written);
    EXPECT_TRUE(first.path.ends_with("王.JPG"));
    // "—1" takes four bytes, three for the dash and one for the digit. The text before it has to
    // give way when the name is at its limit, while whole characters, suffix and ending are kept.
    EXPECT_TRUE(second.path.ends_with("王—1.JPG"));
    EXPECT_LE(second.path.size() - folder.size() - 1, kMaxFileNameBytes);
}

// A folder that refuses the write: nothing is left in it and the reason is given.
class RefusingFolder : public ::testing::Test {
protected:
    void TearDown() override {
        // Runs after a skip or a failed ASSERT too, and before dir_ is destroyed, so the mount is
        // gone when the scratch folder is removed. MNT_DETACH unmounts even while something still
        // uses it.
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    // A small tmpfs on the scratch folder when mounting is allowed here.
    bool MountTmpfs(const char* options) {
        // Mounting needs privileges that a test run may lack. The result is kept so that TearDown
        // unmounts only what was mounted here.
        mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options) == 0;
        return mounted_;
    }
    testsupport::ScratchDir dir_{"refusing"};
    bool mounted_ = false;
};

TEST_F(RefusingFolder, AFullDiskWritesNothing) {
    if (!MountTmpfs("size=64k")) GTEST_SKIP() << "no tmpfs mount here";
    const std::string folder = Folder(dir_);
    // Fill it up.
    std::vector<uint8_t> filler(16 * 1024, 'f');
    // Eight files of 16 KiB ask for 128 KiB of a 64 KiB mount, so the space runs out before the
    // last one.
    for (int i = 0; i < 8; ++i)
        testsupport::WriteBytes(folder + "/filler" + std::to_string(i), filler);
    // Taken after the filling, so whatever the filler writes left behind is part of the expected
    // state.
    const std::set<std::string> before = Listing(folder);
    // Twice the size of the whole mount, so it cannot fit whatever the filler files took.
    const imaging::Bytes big(128 * 1024, 'x');
    const PhotoWrite w =
        CreateBatchPhoto(BuildBatchPhotoPath(1, folder, "", ".JPG", kShotTime, ""), big);
    EXPECT_FALSE(w.written);
    EXPECT_NE(w.reason.find("磁盘空间不足"), std::string::npos) << w.reason;
    // An equal listing shows that no partly written or empty photo stays behind under its name.
    EXPECT_EQ(Listing(folder), before);
}

TEST_F(RefusingFolder, AReadOnlyFolderWritesNothing) {
    const std::string folder = Folder(dir_);
    if (!MountTmpfs("size=64k")) {
        chmod(folder.c_str(), 0555);
        // Permission bits do not stop a privileged user, so the fallback counts only if the folder
        // really refuses writing.
        if (access(folder.c_str(), W_OK) == 0)
            GTEST_SKIP() << "neither a read-only mount nor a read-only folder here";
    } else if (mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot make the mount read-only";
    }
    const PhotoWrite w =
        CreateBatchPhoto(BuildBatchPhotoPath(0, folder, "", ".JPG", kShotTime, ""), kPhoto);
    EXPECT_FALSE(w.written);
    EXPECT_FALSE(w.reason.empty());
    EXPECT_TRUE(Listing(folder).empty());
    // Gives the write permission back in the case without a mount, so that the folder can be
    // cleaned up normally.
    chmod(folder.c_str(), 0755);
}

TEST(BatchNaming, ARemovedFolderIsSaid) {
    std::string folder;
    {
        // The inner scope ends the ScratchDir, which removes the folder, while the path lives on
        // in `folder`.
        testsupport::ScratchDir dir("removed");
        folder = Folder(dir);
    }
    const PhotoWrite w =
        CreateBatchPhoto(BuildBatchPhotoPath(1, folder, "", ".JPG", kShotTime, ""), kPhoto);
    EXPECT_FALSE(w.written);
    EXPECT_NE(w.reason.find("保存目录不存在"), std::string::npos) << w.reason;
    // The failed write must not have created the folder again.
    EXPECT_FALSE(FolderExists(folder));
}

}  // namespace
