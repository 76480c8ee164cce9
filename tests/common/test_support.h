// Small helpers shared by the tests: a scratch folder, the settings folder pointed at one,
// fixtures and bytes of files, keys left held.
#pragma once
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace testsupport {

// A fresh private folder under /tmp for one test, removed with everything in it when the
// test ends. path() ends in "/".
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag = "test") {
        std::string pattern = "/tmp/pelmaro-" + tag + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
    }
    ~ScratchDir() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::string File(const std::string& name) const { return path_ + name; }
    // The folder without its final "/", as Qt names folders.
    QString Folder() const { return QString::fromStdString(path_.substr(0, path_.size() - 1)); }

private:
    std::string path_;
};

// Points the settings folder at `folder` while the guard lives, then back at the normal
// choice, whatever way the test ends.
class SettingsFolderGuard {
public:
    explicit SettingsFolderGuard(const std::string& folder) { SetSettingsFolderForTesting(folder); }
    ~SettingsFolderGuard() { SetSettingsFolderForTesting(""); }
    SettingsFolderGuard(const SettingsFolderGuard&) = delete;
    SettingsFolderGuard& operator=(const SettingsFolderGuard&) = delete;
};

// Path of a checked-in fixture: tests/<folder>/fixtures/<name>.
inline std::string Fixture(const std::string& folder, const std::string& name) {
    return std::string(PELMARO_TEST_DATA) + "/" + folder + "/fixtures/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A key click with a modifier leaves Qt believing the modifier is still down (the release of
// Shift carries Shift), and the next test's mouse events would carry it. Releases them all.
inline void ReleaseModifierKeys() {
    QWidget target;
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        QTest::keyRelease(&target, key, Qt::NoModifier);
}

}  // namespace testsupport
