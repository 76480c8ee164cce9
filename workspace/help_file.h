// The user manual: one HTML file carried in the program, written out beside it and opened in
// the user's browser.
#pragma once

#include <QByteArray>
#include <string>

// The carried manual and its MD5 digest as 32 lower-case hexadecimal digits.
QByteArray CarriedManual();
QByteArray CarriedManualDigest();

// Where the manual is written: "Pelmaro使用帮助.html" in the program folder of a portable copy
// (outside the system folders, and ours to write), else in the per-user data folder
// ($XDG_DATA_HOME or ~/.local/share, then "pelmaro/", made when missing). Empty text when
// neither can be had (no home): the manual is then neither written nor opened.
std::string HelpFilePath();
// The rule of HelpFilePath for the given folders (both ending in "/"); for tests.
std::string ChooseHelpFolder(const std::string& programFolder, const std::string& userDataFolder);
// Makes HelpFilePath() use `folder` (a "/" is added when missing); empty text goes back to the
// normal choice. For tests.
void SetHelpFolderForTesting(const std::string& folder);

/// 帮助 → 使用帮助 and the toolbar's 帮助: writes the manual when it is missing or differs from
/// the carried copy (whole, through a temporary file and a rename), leaves an intact one
/// untouched, and opens it through the desktop. Reports nothing.
void OnMenuUsageHelp();
