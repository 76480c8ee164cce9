// The folders a batch shooting test works in: a settings folder in place of the program's, and
// a save folder for the photos; both removed when the test ends.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "camera/batch_settings_file.h"
#include "platform/files/files.h"

#include "common/test_support.h"

namespace testsupport {

class BatchFolders {
public:
    BatchFolders() : settings_("batch-ini"), photos_("batch-photos") {
        folder_ = photos_.path();
        folder_.pop_back();  // stored without the trailing "/"
    }

    bool ok() const { return settings_.ok() && photos_.ok(); }
    // The save folder as BatchSettings.saveDir holds it.
    const std::string& folder() const { return folder_; }
    std::string SettingsFile() const {
        std::string bytes;
        ReadFile(BatchSettingsFilePath(), bytes);
        return bytes;
    }
    // The names in the save folder.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    ScratchDir settings_;
    ScratchDir photos_;
    SettingsFolderGuard settingsFolder_{settings_.path()};
    std::string folder_;
};

}  // namespace testsupport
