#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/profile/profile.h"

#include "common/test_support.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.path();
        path_ = dir_ + "settings.ini";
    }
    void Put(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomically(path_, bytes)); }
    std::string Get() {
        std::string bytes;
        EXPECT_TRUE(ReadFile(path_, bytes));
        return bytes;
    }

    testsupport::ScratchDir scratch_{"profile-test"};
    std::string dir_;
    std::string path_;
};

TEST_F(ProfileTest, ReadsFollowTheProfileRules) {
    Put("; comment=not a key\n"
        "top=outside any section\n"
        "[Alpha]\n"
        "  Key1 =  value one  \n"
        "key1=second of the same name\n"
        "quoted=\"  spaced  \"\n"
        "single='x'\n"
        "half=\"x\n"
        "empty=\n"
        "noequals\n"
        ";comment=1\n"
        "[alpha]\n"
        "key2=in the second section of that name\n"
        "[ 中文 ]\n"
        "名字 = 值\n"
        "[no closing bracket\n"
        "carried=1\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;  // read with the default "(default)"
    } cases[] = {
        {"Alpha", "key1", "value one"},
        {"ALPHA", "KEY1", "value one"},  // ASCII case ignored, first match wins
        {" alpha ", " key1 ", "value one"},
        {"alpha", "quoted", "  spaced  "},
        {"alpha", "single", "x"},
        {"alpha", "half", "\"x"},
        {"alpha", "empty", ""},  // present but empty: not the default
        {"alpha", "noequals", "(default)"},
        {"alpha", "comment", "(default)"},
        {"alpha", "key2", "(default)"},  // only the first section of a name is searched
        {"alpha", "top", "(default)"},
        {"中文", "名字", "值"},
        {"中文", "carried", "1"},  // a broken header does not open a section
        {"beta", "key1", "(default)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadProfileString(path_, c.section, c.key, "(default)"), c.expected)
            << "[" << c.section << "]" << c.key;
    }
    EXPECT_EQ(ReadProfileString(dir_ + "missing.ini", "Alpha", "key1"), "");
    EXPECT_EQ(ReadProfileString(dir_ + "missing.ini", "Alpha", "key1", "d"), "d");
}

TEST_F(ProfileTest, WritesChangeOnlyWhatTheyMust) {
    const struct {
        std::optional<std::string> before;  // nullopt: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {std::nullopt, "S", "k", "v", "[S]\nk=v\n"},
        {"", "S", "k", "v", "[S]\nk=v\n"},
        {"[A]\nk=1\n[B]\nk=2\n", "B", "k", "3", "[A]\nk=1\n[B]\nk=3\n"},
        // In place, with the key as spelt in the file; comments and other lines untouched.
        {"; note\n[A]\n  Key = old ; x\nother = 1\n", "a", "KEY", "new",
         "; note\n[A]\nKey=new\nother = 1\n"},
        {"[A]\nx=1\n[a]\nx=2\n", "a", "x", "3", "[A]\nx=3\n[a]\nx=2\n"},
        // A new key goes after the section's last line, before the blank lines that follow.
        {"[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"[A]\n\n[B]\n", "A", "z", "3", "[A]\nz=3\n\n[B]\n"},
        {"[A]", "A", "x", "1", "[A]\nx=1\n"},
        {"[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"[A]\nx=1\n[B]\ny=2", "A", "x", "3", "[A]\nx=3\n[B]\ny=2"},
        // Empty values stay as "key=".
        {"[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
        // Line ends: CR LF files keep CR LF.
        {"[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        // A byte-order mark stays.
        {"\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        // A value cannot break out of its line.
        {"[A]\nx=1\n", "A", "x", "a\r\n[B]\nb=1", "[A]\nx=a  [B] b=1\n"},
    };
    for (const auto& c : cases) {
        unlink(path_.c_str());
        if (c.before) Put(*c.before);
        EXPECT_TRUE(WriteProfileString(path_, c.section, c.key, c.value));
        EXPECT_EQ(Get(), c.after) << "before: " << c.before.value_or("(no file)") << " ["
                                  << c.section << "]" << c.key << "=" << c.value;
    }
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAlone) {
    const std::string before = "[A]\nx=1\n";
    Put(before);
    EXPECT_FALSE(WriteProfileString(path_, "", "x", "2"));
    EXPECT_FALSE(WriteProfileString(path_, "A\nB", "x", "2"));
    EXPECT_FALSE(WriteProfileString(path_, "A", "", "2"));
    EXPECT_FALSE(WriteProfileString(path_, "A", "x=y", "2"));
    EXPECT_FALSE(WriteProfileString(path_, "A", "[B]", "2"));
    EXPECT_FALSE(WriteProfileString(path_, "A", ";x", "2"));
    EXPECT_EQ(Get(), before);

    // Something we cannot read as a file is never replaced.
    ASSERT_EQ(mkdir((dir_ + "folder.ini").c_str(), 0755), 0);
    EXPECT_FALSE(WriteProfileString(dir_ + "folder.ini", "A", "x", "1"));
    EXPECT_FALSE(WriteProfileString(dir_ + "missing/x.ini", "A", "x", "1"));
}

TEST_F(ProfileTest, GbkFileFromTheWindowsProgramLoadsAndKeepsItsUnchangedLines) {
    // "[保存目录]" "目录=D:\照片" "[命名方式]" "方式=2" in GBK with CR LF.
    const std::string gbkHead =
        "[\xB1\xA3\xB4\xE6\xC4\xBF\xC2\xBC]\r\n"
        "\xC4\xBF\xC2\xBC=D:\\\xD5\xD5\xC6\xAC\r\n"
        "; \xD5\xD5\xC6\xAC\r\n"
        "[\xC3\xFC\xC3\xFB\xB7\xBD\xCA\xBD]\r\n";
    Put(gbkHead + "\xB7\xBD\xCA\xBD=2\r\n");
    EXPECT_EQ(ReadProfileString(path_, "保存目录", "目录"), "D:\\照片");
    EXPECT_EQ(ReadProfileString(path_, "命名方式", "方式"), "2");

    // Only the written line changes, and it is written UTF-8; the others keep their bytes.
    ASSERT_TRUE(WriteProfileString(path_, "命名方式", "方式", "3"));
    EXPECT_EQ(Get(), gbkHead + "方式=3\r\n");
    EXPECT_EQ(ReadProfileString(path_, "保存目录", "目录"), "D:\\照片");
    EXPECT_EQ(ReadProfileString(path_, "命名方式", "方式"), "3");
}

TEST_F(ProfileTest, EachLineIsDecodedAndKeptOnItsOwn) {
    const struct {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        // A UTF-8 file with one GBK line ("目录=D:\照片" in GBK): the UTF-8 lines stay UTF-8.
        {"one GBK line", "[保存目录]\n\xC4\xBF\xC2\xBC=D:\\\xD5\xD5\xC6\xAC\n[命名方式]\n方式=2\n",
         "命名方式", "方式", "5",
         "[保存目录]\n\xC4\xBF\xC2\xBC=D:\\\xD5\xD5\xC6\xAC\n[命名方式]\n方式=5\n"},
        // Every line keeps its own line end; new lines take the first line's.
        {"mixed line ends", "[A]\r\nx=1\ny=2\r\n[B]\nz=1", "A", "y", "3",
         "[A]\r\nx=1\ny=3\r\n[B]\nz=1"},
        {"mixed line ends, new key", "[A]\r\nx=1\n[B]\nz=1\n", "A", "w", "4",
         "[A]\r\nx=1\nw=4\r\n[B]\nz=1\n"},
        // Bytes that are neither UTF-8 nor GB18030, NULs and a lone CR come back unchanged.
        {"binary bytes", std::string("[A]\nbin=\x80\x00\xFF\xFE\r\r\n\x01\x02\r", 18), "B", "k",
         "v", std::string("[A]\nbin=\x80\x00\xFF\xFE\r\r\n\x01\x02\r\n[B]\nk=v\n", 27)},
    };
    for (const auto& c : cases) {
        Put(c.before);
        EXPECT_TRUE(WriteProfileString(path_, c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(Get(), c.after) << c.what;
    }
    Put("[保存目录]\n\xC4\xBF\xC2\xBC=D:\\\xD5\xD5\xC6\xAC\n[命名方式]\n方式=2\n");
    EXPECT_EQ(ReadProfileString(path_, "保存目录", "目录"), "D:\\照片");
    EXPECT_EQ(ReadProfileString(path_, "命名方式", "方式"), "2");
}

TEST_F(ProfileTest, WhatIsNotASmallRegularFileReadsAsDefaultsAndIsNeverWritten) {
    const std::string fifo = dir_ + "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string zero = dir_ + "zero.ini";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string big = dir_ + "big.ini";
    ASSERT_TRUE(WriteFileAtomically(big, "[A]\nx=1\n" + std::string(5u << 20, ';')));
    for (const std::string& path : {fifo, zero, big}) {
        // A FIFO without a writer would block an ordinary open; /dev/zero never ends.
        EXPECT_EQ(ReadProfileString(path, "A", "x", "d"), "d") << path;
        EXPECT_FALSE(WriteProfileString(path, "A", "x", "2")) << path;
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(zero.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(8 + (5u << 20)));
}

TEST(ProfileBooleans, OnlyExactlyTrueTextIsTrue) {
    EXPECT_EQ(ProfileBoolText(true), "真");
    EXPECT_EQ(ProfileBoolText(false), "");
    EXPECT_TRUE(ProfileTextIsTrue("真"));
    EXPECT_FALSE(ProfileTextIsTrue(""));
    EXPECT_FALSE(ProfileTextIsTrue("真 "));
    EXPECT_FALSE(ProfileTextIsTrue("1"));
}

}  // namespace
