// Handing a web address or a file to the desktop: the user's browser shows a page, the file
// type's default program opens a file (QDesktopServices, which runs xdg-open on Linux).
//
// Tests install a DesktopScript, which records every address instead of opening it:
//
//   gui::DesktopScript desktop;               // installed while it lives
//   ... run the code ...
//   EXPECT_EQ(desktop.Opened().at(0), QUrl("https://..."));
#pragma once

#include <QUrl>
#include <vector>

namespace gui {

// Opens the address the desktop's way; false when nothing could be started. Never waits for
// the program it starts.
bool OpenWithDesktop(const QUrl& url);

class DesktopScript {
public:
    DesktopScript();   // installs itself
    ~DesktopScript();  // puts the previous one back
    DesktopScript(const DesktopScript&) = delete;
    DesktopScript& operator=(const DesktopScript&) = delete;

    // The answer of every later OpenWithDesktop (true unless told otherwise).
    void Answer(bool opened) { answer_ = opened; }
    const std::vector<QUrl>& Opened() const { return opened_; }

    bool Open(const QUrl& url);

private:
    DesktopScript* previous_ = nullptr;
    bool answer_ = true;
    std::vector<QUrl> opened_;
};

}  // namespace gui
