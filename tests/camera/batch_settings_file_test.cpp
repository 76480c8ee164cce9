/*
 * Puts batch settings through real INI files in a scratch folder and compares the global
 * BatchSettings record, the returned frame keys or the file's exact bytes. Start-up reading fills
 * the record, while width, height and JPG size come back separately as text from
 * ReadBatchFrameKeys. The writers take folder, naming mode, format and prefix from the record and
 * the rest as arguments, so a test has to set the record before it calls a writer.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "camera/batch_settings_file.h"
#include "camera/records.h"
#include "platform/files/files.h"

#include "common/program_records.h"
#include "common/test_support.h"

namespace {

// The six settings the start-up reader fills.
void ExpectSettings(const std::string& saveDir, int namingMode, const std::string& format,
                    const std::string& customPrefix, int shutterSound, int keepSettings) {
    EXPECT_EQ(BatchSettings.saveDir, saveDir);
    EXPECT_EQ(BatchSettings.namingMode, namingMode);
    EXPECT_EQ(BatchSettings.format, format);
    EXPECT_EQ(BatchSettings.customPrefix, customPrefix);
    EXPECT_EQ(BatchSettings.shutterSound, shutterSound);
    EXPECT_EQ(BatchSettings.keepSettings, keepSettings);
}

class BatchSettingsFileTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its scratch folder.
        ASSERT_TRUE(scratch_.ok());
    }
    void Put(const std::string& bytes) {
        ASSERT_TRUE(WriteFileAtomically(BatchSettingsFilePath(), bytes));
    }
    std::string Get() {
        std::string bytes;
        // ASSERT macros need a void function; this one returns the bytes, so a failed read is
        // recorded and an empty or partial string goes on to the comparison.
        EXPECT_TRUE(ReadFile(BatchSettingsFilePath(), bytes));
        return bytes;
    }

    // The declaration order matters: dir_ is built from scratch_, and settings_ from dir_.
    // Destruction runs the other way, so the settings guard goes before the scratch folder.
    testsupport::ScratchDir scratch_{"batch-test"};
    const std::string dir_ = scratch_.path();
    testsupport::SettingsFolderGuard settings_{dir_};
};

// What an OK with keep-settings unticked leaves behind: nine sections with their keys and no
// values, in the writer's own order and with LF line ends.
const char* const kAllNineEmpty =
    "[保存目录]\n目录=\n"
    "[命名格式]\n格式=\n"
    "[命名方式]\n方式=\n"
    "[自定命名]\n命名=\n"
    "[发快门声]\n是否=\n"
    "[保存设置]\n是否=\n"
    "[连拍宽]\n宽=\n"
    "[连拍高]\n高=\n"
    "[连拍体积]\n体积=\n";

TEST_F(BatchSettingsFileTest, NoFileGivesTheDefaults) {
    // The folder string and the file name are joined as they are, with no separator put between
    // them.
    EXPECT_EQ(BatchSettingsFilePath(), dir_ + "批量速拍设置.ini");
    BatchSettings.namingMode = 3;  // start-up overwrites whatever was there
    BatchSettings.keepSettings = 1;
    ReadBatchSettings();
    ExpectSettings("", 0, ".JPG", "", 0, 0);
    const BatchFrameKeys keys = ReadBatchFrameKeys();
    EXPECT_EQ(keys.width, "");
    EXPECT_EQ(keys.height, "");
    EXPECT_EQ(keys.jpgKb, "");
    EXPECT_FALSE(FileExists(BatchSettingsFilePath()));  // reading creates nothing
}

TEST_F(BatchSettingsFileTest, StartUpReadsValuesAsStored) {
    // Each row replaces the whole file, so a setting the row leaves out must fall back to its
    // default and not keep the previous row's value. Numbers are read leniently: " 3.9" gives 3,
    // "abc" gives 0 and 99999999999 stops at the largest int. For the two switches 真 gives 1,
    // while 1 and 假 give 0.
    const struct {
        const char* file;
        int namingMode;
        const char* format;
        int shutterSound;
        int keepSettings;
    } cases[] = {
        {"[命名方式]\n方式=２\n", 2, ".JPG", 0, 0},  // full-width digit
        {"[命名方式]\n方式= 3.9\n", 3, ".JPG", 0, 0},
        {"[命名方式]\n方式=-1\n", -1, ".JPG", 0, 0},  // kept as read
        {"[命名方式]\n方式=abc\n", 0, ".JPG", 0, 0},
        {"[命名方式]\n方式=99999999999\n", 2147483647, ".JPG", 0, 0},
        {"[命名格式]\n格式=.PNG\n", 0, ".PNG", 0, 0},
        {"[命名格式]\n格式=.jpg\n", 0, ".jpg", 0, 0},
        {"[命名格式]\n格式=\n", 0, ".JPG", 0, 0},
        {"[发快门声]\n是否=真\n[保存设置]\n是否=真\n", 0, ".JPG", 1, 1},
        {"[发快门声]\n是否=1\n[保存设置]\n是否=假\n", 0, ".JPG", 0, 0},
    };
    for (const auto& c : cases) {
        Put(c.file);
        ReadBatchSettings();
        EXPECT_EQ(BatchSettings.namingMode, c.namingMode) << c.file;
        EXPECT_EQ(BatchSettings.format, c.format) << c.file;
        EXPECT_EQ(BatchSettings.shutterSound, c.shutterSound) << c.file;
        EXPECT_EQ(BatchSettings.keepSettings, c.keepSettings) << c.file;
    }
}

TEST_F(BatchSettingsFileTest, SettingsWrittenByTheWindowsProgramLoad) {
    // [保存目录]目录=D:\照片, [自定命名]命名=班级, [保存设置]是否=真, [连拍宽]宽=200 in GBK.
    Put("[\xB1\xA3\xB4\xE6\xC4\xBF\xC2\xBC]\r\n\xC4\xBF\xC2\xBC=D:\\\xD5\xD5\xC6\xAC\r\n"
        "[\xD7\xD4\xB6\xA8\xC3\xFC\xC3\xFB]\r\n\xC3\xFC\xC3\xFB=\xB0\xE0\xBC\xB6\r\n"
        "[\xB1\xA3\xB4\xE6\xC9\xE8\xD6\xC3]\r\n\xCA\xC7\xB7\xF1=\xD5\xE6\r\n"
        "[\xC1\xAC\xC5\xC4\xBF\xED]\r\n\xBF\xED=200\r\n");
    ReadBatchSettings();
    // The file holds GBK with CRLF line ends; the record must hold UTF-8 with no stray carriage
    // return.
    EXPECT_EQ(BatchSettings.saveDir, "D:\\照片");
    EXPECT_EQ(BatchSettings.customPrefix, "班级");
    EXPECT_EQ(BatchSettings.keepSettings, 1);
    EXPECT_EQ(ReadBatchFrameKeys().width, "200");
}

TEST_F(BatchSettingsFileTest, LongValuesAreCutAt10239GbkBytes) {
    Put("[保存目录]\n目录=" + std::string(9000, 'a') + std::string(3000, 'b') + "\n" +
        "[自定命名]\n命名=x" +
        [] {
            std::string s;
            // 字 takes three bytes in UTF-8 but two in GBK, so this value is 1 + 6000 * 2 = 12001
            // GBK bytes, well over the limit.
            for (int i = 0; i < 6000; ++i) s += "字";
            return s;
        }() +
        "\n");
    ReadBatchSettings();
    // The input is 9000 + 3000 = 12000 bytes; 10239 are kept, which leaves 10239 - 9000 = 1239 of
    // the b's.
    EXPECT_EQ(BatchSettings.saveDir, std::string(9000, 'a') + std::string(1239, 'b'));
    // "x" and 5119 double-byte characters make 10239 bytes.
    ASSERT_EQ(BatchSettings.customPrefix.size(), 1u + 5119u * 3u);
    // Four bytes are the "x" and one whole three-byte character.
    EXPECT_EQ(BatchSettings.customPrefix.substr(0, 4), "x字");
}

TEST_F(BatchSettingsFileTest, OkWritesAllNineKeysInOrder) {
    BatchSettings.saveDir = "/home/u/照片";
    BatchSettings.namingMode = 2;
    BatchSettings.format = ".JPG";
    BatchSettings.customPrefix = "班级";
    // The first flag is keep-settings and the second the shutter sound; the three texts are width,
    // height and JPG size.
    WriteBatchSettingsOnOk(true, true, "160", "210", "500");
    EXPECT_EQ(Get(),
              "[保存目录]\n目录=/home/u/照片\n"
              "[命名格式]\n格式=.JPG\n"
              "[命名方式]\n方式=2\n"
              "[自定命名]\n命名=班级\n"
              "[发快门声]\n是否=真\n"
              "[保存设置]\n是否=真\n"
              "[连拍宽]\n宽=160\n"
              "[连拍高]\n高=210\n"
              "[连拍体积]\n体积=500\n");

    // The next run reads back what the OK kept.
    BatchSettings = BatchSettingsRecord{};
    // The record was just reset, so whatever it holds now came from the file.
    ReadBatchSettings();
    ExpectSettings("/home/u/照片", 2, ".JPG", "班级", 1, 1);

    // Other formats leave the JPG size empty; the keys are updated where they stand.
    BatchSettings.format = ".BMP";
    BatchSettings.namingMode = 0;
    BatchSettings.customPrefix = "";
    // A shutter sound that is off is written as an empty value, not as 假, and the "500" passed in
    // is dropped because the format is .BMP.
    WriteBatchSettingsOnOk(true, false, "358", "441", "500");
    EXPECT_EQ(Get(),
              "[保存目录]\n目录=/home/u/照片\n"
              "[命名格式]\n格式=.BMP\n"
              "[命名方式]\n方式=0\n"
              "[自定命名]\n命名=\n"
              "[发快门声]\n是否=\n"
              "[保存设置]\n是否=真\n"
              "[连拍宽]\n宽=358\n"
              "[连拍高]\n高=441\n"
              "[连拍体积]\n体积=\n");

    // Unticked: every key stays, empty.
    WriteBatchSettingsOnOk(false, true, "358", "441", "500");
    EXPECT_EQ(Get(), kAllNineEmpty);
    ReadBatchSettings();
    // The record still held .BMP; the empty key brings back the default.
    EXPECT_EQ(BatchSettings.format, ".JPG");
    EXPECT_EQ(BatchSettings.keepSettings, 0);
}

TEST_F(BatchSettingsFileTest, UntickedOkOnNoFileCreatesNineEmptyKeys) {
    WriteBatchSettingsOnOk(false, false, "160", "210", "500");
    EXPECT_EQ(Get(), kAllNineEmpty);
}

TEST_F(BatchSettingsFileTest, FrameKeysWriteTheJpgSizeOnlyForJpg) {
    Put("[连拍体积]\r\n体积=300\r\n");
    BatchSettings.format = ".BMP";
    WriteBatchFrameKeys("200", "250", "80");
    // Missing sections are appended after the existing one and take over the file's CRLF line
    // ends. The 80 is not written, so 体积 stays at 300.
    EXPECT_EQ(Get(), "[连拍体积]\r\n体积=300\r\n[连拍宽]\r\n宽=200\r\n[连拍高]\r\n高=250\r\n");

    BatchSettings.format = ".jpg";  // the comparison is case-sensitive
    WriteBatchFrameKeys("201", "251", "81");
    EXPECT_EQ(ReadBatchFrameKeys().jpgKb, "300");

    BatchSettings.format = ".JPG";
    WriteBatchFrameKeys("202", "252", "82");
    const BatchFrameKeys keys = ReadBatchFrameKeys();
    EXPECT_EQ(keys.width, "202");
    EXPECT_EQ(keys.height, "252");
    EXPECT_EQ(keys.jpgKb, "82");

    // Single keys take the box text unconverted.
    WriteBatchWidthKey("０１6x");
    WriteBatchHeightKey("");
    WriteBatchJpgKbKey("1.50");
    // Values land where their sections already stand, so 体积 stays first, and full-width digits,
    // letters and an empty text go in as typed.
    EXPECT_EQ(Get(), "[连拍体积]\r\n体积=1.50\r\n[连拍宽]\r\n宽=０１6x\r\n[连拍高]\r\n高=\r\n");
}

TEST_F(BatchSettingsFileTest, LiveWritesNeedWindowBatchModeAndKeepSettings) {
    // The frame keys need all three flags, and the last three rows each switch one off. The JPG
    // size also needs the format to be exactly ".JPG".
    const struct {
        int windowOpen, batchModeOn, keepSettings;
        const char* format;
        bool frameLive, jpgLive;
    } cases[] = {
        {1, 1, 1, ".JPG", true, true},   {1, 1, 1, ".BMP", true, false},
        {1, 1, 1, ".jpg", true, false},  {0, 1, 1, ".JPG", false, false},
        {1, 0, 1, ".JPG", false, false}, {1, 1, 0, ".JPG", false, false},
    };
    for (const auto& c : cases) {
        CameraPreview.windowOpen = c.windowOpen;
        BatchSession.batchModeOn = c.batchModeOn;
        BatchSettings.keepSettings = c.keepSettings;
        BatchSettings.format = c.format;
        EXPECT_EQ(BatchFrameKeysAreLive(), c.frameLive)
            << c.windowOpen << c.batchModeOn << c.keepSettings << c.format;
        EXPECT_EQ(BatchJpgKbKeyIsLive(), c.jpgLive)
            << c.windowOpen << c.batchModeOn << c.keepSettings << c.format;
    }
}

TEST_F(BatchSettingsFileTest, FailedWritesAreIgnoredAndChangeNothing) {
    SetSettingsFolderForTesting(dir_ + "missing/");
    BatchSettings.saveDir = "/x";
    WriteBatchSettingsOnOk(true, true, "1", "2", "3");
    WriteBatchWidthKey("5");
    // A write must not create the folder it fails to find.
    EXPECT_FALSE(FileExists(dir_ + "missing"));
    EXPECT_EQ(BatchSettings.saveDir, "/x");
}

}  // namespace
