// The user manual: written out when missing or changed, then handed to the desktop.
#include "workspace/help_file.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUrl>
#include <cstdlib>

#include "platform/files/files.h"
#include "platform/gui/desktop.h"

// Resources of a static library are registered by hand, from the global namespace.
static void RegisterHelpResources() { Q_INIT_RESOURCE(help); }

namespace {

const char* const kHelpFileName = "Pelmaro使用帮助.html";

// Empty means no override; otherwise HelpFolder returns it ahead of the program and data folders.
std::string g_folderForTesting;

QByteArray Resource(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// ($XDG_DATA_HOME or ~/.local/share)/pelmaro/; empty text when there is no home to find.
std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return base + "/pelmaro/";
}

std::string HelpFolder() {
    if (!g_folderForTesting.empty()) return g_folderForTesting;
    const std::string program = ProgramFolder();
    const std::string folder = ChooseHelpFolder(program, UserDataFolder());
    if (!folder.empty() && folder != program) QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

// Gives lower-case hex text, the form in which it is compared with the carried digest.
QByteArray DigestOf(const std::string& bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Md5)
        .toHex();
}

}  // namespace

QByteArray CarriedManual() {
    RegisterHelpResources();
    return Resource(QStringLiteral(":/forms/help/manual.html"));
}

QByteArray CarriedManualDigest() {
    RegisterHelpResources();
    // Trimmed because a line end after the digest would make every comparison fail.
    return Resource(QStringLiteral(":/forms/help/manual.md5")).trimmed();
}

std::string ChooseHelpFolder(const std::string& programFolder, const std::string& userDataFolder) {
    // The rule of the settings file: a portable copy keeps its manual beside it, an installed
    // program (a system folder, even one this user may write, as root may) never does.
    if (!programFolder.empty() && !IsSystemFolder(programFolder) &&
        access(programFolder.c_str(), W_OK | X_OK) == 0) {
        return programFolder;
    }
    return userDataFolder;
}

std::string HelpFilePath() {
    const std::string folder = HelpFolder();
    return folder.empty() ? std::string() : folder + kHelpFileName;
}

void SetHelpFolderForTesting(const std::string& folder) {
    g_folderForTesting = folder;
    // Adds the slash HelpFilePath relies on; an empty folder stays empty and so ends the override.
    if (!g_folderForTesting.empty() && g_folderForTesting.back() != '/') g_folderForTesting += '/';
}

void OnMenuUsageHelp() {
    const std::string path = HelpFilePath();
    if (path.empty()) return;  // no folder of ours to write it to
    bool intact = false;
    if (FileExists(path)) {
        std::string existing;
        if (!ReadFile(path, existing)) existing.clear();  // unreadable reads as no bytes
        intact = DigestOf(existing) == CarriedManualDigest();
    }
    if (!intact) {
        const QByteArray manual = CarriedManual();
        // Written whole or not at all: a failure leaves what was there.
        WriteFileAtomically(
            path, std::string_view(manual.constData(), static_cast<size_t>(manual.size())));
    }
    gui::OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(path)));
}
