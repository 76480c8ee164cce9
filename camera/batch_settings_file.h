// The batch settings file "批量速拍设置.ini" in the settings folder: one key per section.
//
//   [保存目录]目录   BatchSettings.saveDir
//   [命名方式]方式   BatchSettings.namingMode as decimal text
//   [命名格式]格式   BatchSettings.format
//   [自定命名]命名   BatchSettings.customPrefix
//   [发快门声]是否   "真" / "" for the shutter sound
//   [保存设置]是否   "真" / "" for BatchSettings.keepSettings
//   [连拍宽]宽       WidthBox's text, as typed
//   [连拍高]高       HeightBox's text, as typed
//   [连拍体积]体积   JpgKbBox's text while the format is ".JPG", else empty
//
// Writes never delete anything: an empty value leaves "key=" in the file. A failed write is
// ignored and leaves the file and the records as they were.
#pragma once

#include <string>
#include <string_view>

// The file's name and its full path (SettingsFilePath of platform/files).
inline constexpr std::string_view kBatchSettingsFileName = "批量速拍设置.ini";
std::string BatchSettingsFilePath();

// Start-up: fills BatchSettings from the file. A missing file or key gives the defaults:
// empty folder, naming mode 0, format ".JPG", empty prefix, no shutter sound, no keeping.
void ReadBatchSettings();

// The three batch frame keys, read when batch mode takes over the stored settings.
struct BatchFrameKeys {
    std::string width;   // [连拍宽]宽
    std::string height;  // [连拍高]高
    std::string jpgKb;   // [连拍体积]体积
};
BatchFrameKeys ReadBatchFrameKeys();

// OK of the batch settings window. With keep-settings ticked: all nine keys from BatchSettings
// and the given texts, in the order 目录, 格式, 方式, 命名, [发快门声]是否, [保存设置]是否 ("真"),
// 宽, 高, 体积 (jpgKbText only while BatchSettings.format is ".JPG", else empty). Unticked: the
// same nine keys, each written empty.
void WriteBatchSettingsOnOk(bool keepSettingsTicked, bool shutterSoundTicked,
                            std::string_view widthText, std::string_view heightText,
                            std::string_view jpgKbText);

// 宽 and 高 from the boxes and, only while BatchSettings.format is ".JPG", 体积: the camera
// window opening in batch mode and batch mode switched on again, both with keep-settings on.
void WriteBatchFrameKeys(std::string_view widthText, std::string_view heightText,
                         std::string_view jpgKbText);

// Single keys, written as given.
void WriteBatchWidthKey(std::string_view widthText);    // [连拍宽]宽
void WriteBatchHeightKey(std::string_view heightText);  // [连拍高]高
void WriteBatchJpgKbKey(std::string_view jpgKbText);    // [连拍体积]体积

// The live writes of the size boxes happen only while this holds: CameraWindow open, batch
// mode on and keep-settings on.
bool BatchFrameKeysAreLive();
// The JPG box's live write needs, in addition, the batch format to be exactly ".JPG".
bool BatchJpgKbKeyIsLive();
