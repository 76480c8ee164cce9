// The manual: written out byte for byte when missing or changed, left alone when intact,
// and opened through the desktop from the menu.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QUrl>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/gui/desktop.h"
#include "workspace/help_file.h"
#include "workspace/main_window.h"

namespace {

using testsupport::ReadBytes;
using Bytes = std::vector<uint8_t>;

// Copies the QByteArray into the vector type that ReadBytes results are compared with, so a test
// can check file and manual with one EXPECT_EQ.
Bytes Carried() {
    const QByteArray m = CarriedManual();
    return Bytes(m.begin(), m.end());
}

struct timespec ModifiedAt(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}

// Compares nanoseconds as well as seconds, so a rewrite within the same second still counts as a
// change.
bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class HelpFileTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test asks for help before the
    // help folder points into scratch.
    void SetUp() override {
        LoadMainWindow();
        ASSERT_TRUE(scratch.ok());
        SetHelpFolderForTesting(scratch.path());
        // The name is appended directly, so scratch.path() has to end in a slash. The whole path
        // must equal HelpFilePath(), which the first-request test checks.
        path = scratch.path() + "Pelmaro使用帮助.html";
    }
    // Runs before the members are destroyed, so the setting, which outlives the fixture, stops
    // naming scratch while that directory still exists.
    void TearDown() override { SetHelpFolderForTesting(""); }

    // The user chooses 帮助 → 使用帮助.
    void AskForHelp() { Main().menuUsageHelp->trigger(); }

    testsupport::ScratchDir scratch{"help"};
    // gtest builds a new fixture for each test, so the counts of opened URLs start from zero every
    // time.
    gui::DesktopScript desktop;
    std::string path;
};

TEST_F(HelpFileTest, TheCarriedDigestDescribesTheCarriedManual) {
    const QByteArray manual = CarriedManual();
    ASSERT_GT(manual.size(), 1000);
    EXPECT_TRUE(manual.startsWith("<!DOCTYPE html>"));
    // toHex() gives lowercase digits and the comparison is case-sensitive; the 16 bytes of an MD5
    // make 32 characters.
    EXPECT_EQ(CarriedManualDigest(),
              QCryptographicHash::hash(manual, QCryptographicHash::Md5).toHex());
    EXPECT_EQ(CarriedManualDigest().size(), 32);
    // Self-contained: no picture or style comes from outside the file.
    EXPECT_FALSE(manual.contains("src=\"http"));
    EXPECT_FALSE(manual.contains("<link"));
}

TEST_F(HelpFileTest, FirstRequestWritesTheManualAndOpensIt) {
    AskForHelp();
    EXPECT_EQ(ReadBytes(path), Carried());
    ASSERT_EQ(desktop.Opened().size(), 1u);
    EXPECT_EQ(desktop.Opened()[0], QUrl::fromLocalFile(QString::fromStdString(path)));
    EXPECT_EQ(HelpFilePath(), path);
}

TEST_F(HelpFileTest, AnIntactManualIsNotTouched) {
    AskForHelp();
    // An old time, so that any write would show whatever the clock's resolution.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // utimensat takes the access time first and the modification time second, hence the check
    // against old[1] below.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    AskForHelp();
    EXPECT_TRUE(SameTime(ModifiedAt(path), old[1]));
    EXPECT_EQ(ReadBytes(path), Carried());
    // Finding the file intact skips only the write: the second request still opens it.
    EXPECT_EQ(desktop.Opened().size(), 2u);
}

TEST_F(HelpFileTest, AChangedOrShortenedManualIsWrittenAgain) {
    const Bytes carried = Carried();
    Bytes oneByte = carried;
    // Flipping one bit keeps the length, so a check of the size alone would miss this case.
    oneByte[oneByte.size() / 2] ^= 0x01;
    const struct {
        const char* what;
        Bytes content;
    } cases[] = {
        {"one byte changed", oneByte},
        {"truncated", Bytes(carried.begin(), carried.begin() + carried.size() / 3)},
        {"empty", {}},
        {"another file", {'<', 'h', 't', 'm', 'l', '>'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes(path, c.content);
        AskForHelp();
        EXPECT_EQ(ReadBytes(path), carried);
    }
    // The list accumulates over the loop: one opening for each of the four cases.
    EXPECT_EQ(desktop.Opened().size(), 4u);
}

// Needs no main window, as ChooseHelpFolder gets both candidate folders as arguments.
TEST(HelpFolderTest, AnInstalledProgramNeverWritesItsFolder) {
    testsupport::ScratchDir portable{"help-portable"};
    ASSERT_TRUE(portable.ok());
    const std::string data = portable.path() + "data/pelmaro/";
    const struct {
        const char* what;
        std::string program;
        std::string expected;
    } cases[] = {
        // A run as root may write /usr/bin; the manual still goes to the user's folder.
        {"a system folder", "/usr/bin/", data},
        {"another system folder", "/opt/pelmaro/", data},
        {"a portable copy", portable.path(), portable.path()},
        {"a folder that does not exist", portable.path() + "gone/", data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseHelpFolder(c.program, data), c.expected);
    }
}

}  // namespace
