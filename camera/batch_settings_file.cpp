/*
 * Carries the batch settings between the BatchSettings record and their profile file. Reads go
 * through Read and writes through Write, so each section and key pair is spelled once, in the
 * constants. ReadBatchSettings turns texts into record values, while the size texts pass through
 * unconverted. WriteBatchSettingsOnOk takes folder, format, mode and prefix from the record, so
 * these must be stored there before it runs.
 */
#include "camera/batch_settings_file.h"

#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace {

struct KeyName {
    std::string_view section;
    std::string_view key;
};

constexpr KeyName kSaveDir{"保存目录", "目录"};
constexpr KeyName kNamingMode{"命名方式", "方式"};
constexpr KeyName kFormat{"命名格式", "格式"};
constexpr KeyName kCustomPrefix{"自定命名", "命名"};
constexpr KeyName kShutterSound{"发快门声", "是否"};
constexpr KeyName kKeepSettings{"保存设置", "是否"};
constexpr KeyName kWidth{"连拍宽", "宽"};
constexpr KeyName kHeight{"连拍高", "高"};
constexpr KeyName kJpgKb{"连拍体积", "体积"};

// Values are read into a 10240-byte buffer: at most 10239 bytes in GBK.
constexpr size_t kMaxValueBytes = 10239;

std::string Read(const KeyName& name) {
    return GbkPrefix(ReadProfileString(BatchSettingsFilePath(), name.section, name.key),
                     kMaxValueBytes);
}

// Failed writes are ignored: the records keep their values either way.
void Write(const KeyName& name, std::string_view value) {
    WriteProfileString(BatchSettingsFilePath(), name.section, name.key, value);
}

// An exact, case-sensitive match: ".jpg" does not count as JPG here, and no size would be stored
// for it.
bool FormatIsJpg() { return BatchSettings.format == ".JPG"; }

}  // namespace

std::string BatchSettingsFilePath() { return SettingsFilePath(kBatchSettingsFileName); }

void ReadBatchSettings() {
    BatchSettings.saveDir = Read(kSaveDir);
    BatchSettings.namingMode = Int32OfText(Read(kNamingMode));
    BatchSettings.format = Read(kFormat);
    // Only an empty text falls back to ".JPG". Other text stays as read, and TakeBatchShot refuses
    // a format it does not know.
    if (BatchSettings.format.empty()) BatchSettings.format = ".JPG";
    BatchSettings.customPrefix = Read(kCustomPrefix);
    BatchSettings.shutterSound = ProfileTextIsTrue(Read(kShutterSound)) ? 1 : 0;
    BatchSettings.keepSettings = ProfileTextIsTrue(Read(kKeepSettings)) ? 1 : 0;
}

BatchFrameKeys ReadBatchFrameKeys() {
    return BatchFrameKeys{Read(kWidth), Read(kHeight), Read(kJpgKb)};
}

void WriteBatchSettingsOnOk(bool keepSettingsTicked, bool shutterSoundTicked,
                            std::string_view widthText, std::string_view heightText,
                            std::string_view jpgKbText) {
    // Blanking the keys affects later reads only: BatchSettings itself is left alone, so the
    // chosen values stay in force while the program runs.
    if (!keepSettingsTicked) {
        for (const KeyName* name : {&kSaveDir, &kFormat, &kNamingMode, &kCustomPrefix,
                                    &kShutterSound, &kKeepSettings, &kWidth, &kHeight, &kJpgKb}) {
            Write(*name, "");
        }
        return;
    }
    Write(kSaveDir, BatchSettings.saveDir);
    Write(kFormat, BatchSettings.format);
    Write(kNamingMode, std::to_string(BatchSettings.namingMode));
    Write(kCustomPrefix, BatchSettings.customPrefix);
    Write(kShutterSound, ProfileBoolText(shutterSoundTicked));
    Write(kKeepSettings, ProfileBoolText(true));
    Write(kWidth, widthText);
    Write(kHeight, heightText);
    // With ".BMP" or ".GIF" this blanks a size stored earlier, whereas WriteBatchFrameKeys leaves
    // that key untouched.
    Write(kJpgKb, FormatIsJpg() ? jpgKbText : std::string_view());
}

void WriteBatchFrameKeys(std::string_view widthText, std::string_view heightText,
                         std::string_view jpgKbText) {
    Write(kWidth, widthText);
    Write(kHeight, heightText);
    if (FormatIsJpg()) Write(kJpgKb, jpgKbText);
}

void WriteBatchWidthKey(std::string_view widthText) { Write(kWidth, widthText); }
void WriteBatchHeightKey(std::string_view heightText) { Write(kHeight, heightText); }
void WriteBatchJpgKbKey(std::string_view jpgKbText) { Write(kJpgKb, jpgKbText); }

// Only answers the question: the single-key writers above do not ask it themselves, so a caller
// has to check before writing.
bool BatchFrameKeysAreLive() {
    return CameraPreview.windowOpen == 1 && BatchSession.batchModeOn == 1 &&
           BatchSettings.keepSettings == 1;
}

bool BatchJpgKbKeyIsLive() { return BatchFrameKeysAreLive() && FormatIsJpg(); }
