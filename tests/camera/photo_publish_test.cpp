// The no-replace create a photo is written with: a name taken at the last moment is never
// replaced, and a photo's name never holds part of a photo, also where the file system has
// no no-replace rename or no links (FAT), and also when the program is killed mid-write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "camera/batch_naming.h"
#include "platform/files/files.h"

#include "common/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* Name(NoReplacePublish how) {
    switch (how) {
    case NoReplacePublish::Automatic:
        return "no-replace rename";
    case NoReplacePublish::WithoutRenameNoReplace:
        return "hard link";
    case NoReplacePublish::WithoutLinks:
        return "placeholder";
    }
    return "?";
}

constexpr NoReplacePublish kEveryPublish[] = {NoReplacePublish::Automatic,
                                              NoReplacePublish::WithoutRenameNoReplace,
                                              NoReplacePublish::WithoutLinks};

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Puts the publish back whatever way a test ends.
struct PublishGuard {
    explicit PublishGuard(NoReplacePublish how) { SetNoReplacePublishForTesting(how); }
    ~PublishGuard() {
        SetNoReplacePublishForTesting(NoReplacePublish::Automatic);
        SetBeforePublishForTesting({});
    }
};

TEST(PhotoPublish, ANameTakenAtTheLastMomentIsNeverReplaced) {
    const std::vector<uint8_t> other = {'o', 't', 'h', 'e', 'r'};
    const imaging::Bytes photo = {'p', 'h', 'o', 't', 'o'};
    for (NoReplacePublish how : kEveryPublish) {
        SCOPED_TRACE(Name(how));
        testsupport::ScratchDir dir("publish");
        std::string folder = dir.path();
        folder.pop_back();
        PublishGuard guard(how);
        // Another program writes 0001.JPG after the search found it free, before our photo
        // takes the name.
        SetBeforePublishForTesting([&](const std::string& path) {
            if (path == folder + "/0001.JPG" && !FileExists(path))
                testsupport::WriteBytes(path, other);
        });
        const PhotoWrite w =
            CreateBatchPhoto(BuildBatchPhotoPath(1, folder, "", ".JPG", QDateTime(), ""), photo);
        ASSERT_TRUE(w.written) << w.reason;
        EXPECT_EQ(w.path, folder + "/0002.JPG");
        EXPECT_EQ(testsupport::ReadBytes(folder + "/0001.JPG"), other);
        EXPECT_EQ(testsupport::ReadBytes(w.path), photo);
        EXPECT_EQ(Listing(folder), (std::set<std::string>{"0001.JPG", "0002.JPG"}))
            << "no temporary left";

        // The create alone says the name is taken.
        SetBeforePublishForTesting({});
        errno = 0;
        EXPECT_FALSE(CreateNewFileExclusive(folder + "/0001.JPG", photo));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(testsupport::ReadBytes(folder + "/0001.JPG"), other);
    }
}

// A photo of `bytes` bytes whose content says its number, so that a file holding part of one,
// or another one's bytes, shows.
std::vector<uint8_t> NumberedPhoto(int number, size_t bytes) {
    std::vector<uint8_t> photo(bytes);
    for (size_t i = 0; i < bytes; ++i) photo[i] = static_cast<uint8_t>((i * 7 + number) % 251);
    return photo;
}
constexpr size_t kBigPhoto = 6 * 1024 * 1024;

// Child: writes numbered photos into the folder given by the parent with the publish of
// file systems without links, until it is killed.
TEST(PhotoPublishChild, DISABLED_WriteUntilKilled) {
    const char* folder = std::getenv("PELMARO_TEST_PHOTO_FOLDER");
    ASSERT_NE(folder, nullptr);
    SetNoReplacePublishForTesting(NoReplacePublish::WithoutLinks);
    for (int n = 1; n < 100000; ++n) {
        const PhotoWrite w =
            CreateBatchPhoto(BuildBatchPhotoPath(1, folder, "", ".JPG", QDateTime(), ""),
                             NumberedPhoto(n, kBigPhoto));
        if (!w.written) return;
        std::printf("written %d\n", n);
        std::fflush(stdout);
    }
}

// No visible name in the folder holds part of a photo: each is empty (taken, its photo not
// there yet) or a whole photo.
void ExpectNoPartialPhoto(const std::string& folder, bool readBytes, size_t* photos = nullptr) {
    for (const std::string& name : Listing(folder)) {
        if (name.front() == '.') continue;  // a temporary, never a photo's name
        struct stat st {};
        if (lstat((folder + "/" + name).c_str(), &st) != 0 || st.st_size == 0) continue;
        ASSERT_EQ(static_cast<size_t>(st.st_size), kBigPhoto) << "part of a photo under " << name;
        if (photos) ++*photos;
        if (readBytes) {
            EXPECT_EQ(testsupport::ReadBytes(folder + "/" + name),
                      NumberedPhoto(std::stoi(name), kBigPhoto))
                << name;
        }
    }
}

// Watched while it writes, and after kill -9 at some moment of a later photo: what anybody
// sees under a photo's name, and what a killed program leaves there, is a whole photo or
// nothing. (A kill leaves the page cache as the write left it, so watching the folder shows
// every moment a kill could have chosen.)
TEST(PhotoPublish, AKilledWriteNeverLeavesPartOfAPhotoUnderItsName) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testsupport::ScratchDir dir("killed");
        std::string folder = dir.path();
        folder.pop_back();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMARO_TEST_PHOTO_FOLDER"), QString::fromStdString(folder));
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments(
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=PhotoPublishChild.DISABLED_WriteUntilKilled")});
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        size_t seen = 0;
        while (clock.elapsed() < 400 + round * 150 && child.state() == QProcess::Running) {
            ExpectNoPartialPhoto(folder, false);
            if (testing::Test::HasFatalFailure()) break;
            ++seen;
        }
        ASSERT_EQ(kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_GT(seen, 0u);
        size_t photos = 0;
        ExpectNoPartialPhoto(folder, true, &photos);
        EXPECT_GE(photos, 1u);
    }
}

}  // namespace
