// The user manual: one HTML file carried in the program, written out beside it and opened in
// the user's browser.
#pragma once

#include <QByteArray>
#include <string>

// The carried manual and its MD5 digest as 32 lower-case hexadecimal digits.
QByteArray CarriedManual();
QByteArray CarriedManualDigest();

// Where the manual is written: "Pelmaro使用帮助.html" in the program folder when we may write
// there, else in the per-user data folder ($XDG_DATA_HOME or ~/.local/share, then "pelmaro/").
std::string HelpFilePath();
// Makes HelpFilePath() use `folder` (a "/" is added when missing); empty text goes back to the
// normal choice. For tests.
void SetHelpFolderForTesting(const std::string& folder);

/// 帮助 → 使用帮助 and the toolbar's 帮助: writes the manual when it is missing or differs from
/// the carried copy (whole, through a temporary file and a rename), leaves an intact one
/// untouched, and opens it through the desktop. Reports nothing.
void OnMenuUsageHelp();
