/*
 * Asks for the name of a photo waiting in a temporary file and stores it under that name, or under
 * a fixed name when nobody gives one. The modal dialog's button and its Enter key both end in
 * AcceptPhotoName and differ only in the order in which extensions are stripped. Both ways of
 * storing read the temporary into memory, create the new file and delete the temporary last, so a
 * failed write leaves the photo where it was. The dialog lives in g_window and g_ui, while the
 * photo's path comes from BatchSession.pendingPhotoPath, which is read here but not reset.
 */
#include "camera/photo_name_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QPushButton>

#include "camera/batch_naming.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/events.h"
#include "platform/gui/fonts.h"
#include "platform/text/text.h"

namespace {

PhotoNameDialogUi g_ui;
// Set for as long as the dialog exists; the control pointers in g_ui may be used only while this
// is not null.
gui::FormWindow* g_window = nullptr;

constexpr std::string_view kFullWidthBlank = "\xE3\x80\x80";  // "　"

void Tell(const QString& text, gui::Icon icon) {
    // The window is tested after the box returns, because the dialog may have started to close
    // while the message was up.
    gui::Dialogs().MessageBox(text, QStringLiteral("提示"), gui::Buttons::Ok, icon);
    // The user types on in the box.
    if (g_window && !g_window->Closing()) {
        g_window->activateWindow();
        g_ui.编辑框1->setFocus();
    }
}

// Removes every occurrence of `ext` (ASCII letters in any case) in one pass from the left.
std::string RemoveAll(std::string_view text, std::string_view ext) {
    // What has been copied to the output is not searched again: "a.j.jpgpg" less ".jpg" gives
    // "a.jpg". The extension must be lower case, since only the text is lowered, and not empty,
    // since an empty one would match without advancing i.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (i + ext.size() <= text.size() &&
            AsciiLower(std::string(text.substr(i, ext.size()))) == ext) {
            i += ext.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

void Build(gui::FormWindow* w) {
    g_ui.setupUi(w);
    g_ui.window = w;
    w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    g_ui.编辑框1->setFont(gui::LayoutFont(QStringLiteral("宋体"), 19));
    g_ui.编辑框1->clear();
    w->setFixedSize(340, 85);
    w->CentreOnScreen();

    // The wiring table.
    w->SetCreatedHandler([] { g_ui.编辑框1->setFocus(); });
    // LoadPhotoNameDialog refuses to open a dialog while g_window is set, so without this reset it
    // could be shown only once.
    w->SetDestroyedHandler([] { g_window = nullptr; });
    gui::OnClicked(g_ui.按钮1, OnPhotoNameOkButtonClick);
    gui::OnKeyDown(g_ui.编辑框1, [](int key, int mods) {
        OnPhotoNameBoxKeyDown(key, mods);
        return true;  // every key goes on to the box as usual
    });
}

}  // namespace

PhotoNameDialogUi& PhotoNameUi() { return g_ui; }

bool PhotoNameDialogOpen() { return g_window != nullptr; }

void LoadPhotoNameDialog() {
    if (g_window) return;
    auto* w = new gui::FormWindow;
    // Set before the window is built and shown, because the handlers that run during ShowModal
    // look at it.
    g_window = w;
    w->LoadHidden([](gui::FormWindow* self) { Build(self); });
    w->ShowModal();
}

std::string TrimPhotoName(std::string_view typed) {
    // Each round takes one blank off one end and starts over, so mixed runs of both kinds go too.
    // The full-width blank is three UTF-8 bytes and is removed whole; a text of blanks alone ends
    // up empty.
    for (;;) {
        if (typed.starts_with(' ')) {
            typed.remove_prefix(1);
        } else if (typed.starts_with(kFullWidthBlank)) {
            typed.remove_prefix(kFullWidthBlank.size());
        } else if (typed.ends_with(' ')) {
            typed.remove_suffix(1);
        } else if (typed.ends_with(kFullWidthBlank)) {
            typed.remove_suffix(kFullWidthBlank.size());
        } else {
            return std::string(typed);
        }
    }
}

std::string PhotoBaseName(std::string_view name, const ExtensionRemovalOrder& order) {
    std::string base(name);
    // The order can change the result: "a.j.bmppg" becomes "a" when ".bmp" goes before ".jpg", but
    // "a.jpg" when ".jpg" goes first.
    for (std::string_view ext : order) base = RemoveAll(base, ext);
    return base;
}

void OnPhotoNameOkButtonClick() { AcceptPhotoName(kOkButtonRemovalOrder); }

void OnPhotoNameBoxKeyDown(int key, int) {
    if (key == 13) AcceptPhotoName(kEnterKeyRemovalOrder);
}

std::string RescueUnnamedPhoto(const std::string& photoPath, bool homeToo) {
    std::vector<uint8_t> photo;
    if (photoPath.empty() || !ReadFile(photoPath, photo)) return std::string();
    // The format the photo was written in: the temporary's own extension.
    const size_t dot = photoPath.rfind('.');
    // The extension keeps its dot, as in ".JPG"; a path without a dot falls back to the format in
    // the settings.
    const std::string format =
        dot == std::string::npos ? BatchSettings.format : photoPath.substr(dot);
    std::vector<std::string> folders = {BatchSettings.saveDir};
    const char* home = std::getenv("HOME");
    // Only an absolute HOME counts, as a relative one would depend on the current directory.
    if (homeToo && home && home[0] == '/') folders.push_back(home);
    for (const std::string& folder : folders) {
        if (folder.empty() || !FolderExists(folder)) continue;
        const PhotoWrite written =
            CreateBatchPhoto(NamedPhotoTarget(folder, kUnnamedPhotoName, format), photo);
        // The bytes are still in memory, so the next folder can be tried with the same photo.
        if (!written.written) continue;
        unlink(photoPath.c_str());
        std::fprintf(stderr, "pelmaro: 未命名的照片已保存为 %s\n", written.path.c_str());
        return written.path;
    }
    return std::string();
}

std::string SavePendingPhotoUnnamed() {
    // The path stays set afterwards; once the temporary has been deleted, a second call fails to
    // read it and returns an empty string.
    return RescueUnnamedPhoto(BatchSession.pendingPhotoPath, true);
}

void AcceptPhotoName(const ExtensionRemovalOrder& order) {
    // A second Enter queued behind the first finds the dialog closing: one accept only.
    if (!g_window || g_window->Closing()) return;
    const std::string name = TrimPhotoName(g_ui.编辑框1->text().toStdString());
    if (name.empty()) {
        Tell(QStringLiteral("新照片命名不能为空。"), gui::Icon::Info);
        return;
    }
    const std::string pending = BatchSession.pendingPhotoPath;
    std::vector<uint8_t> photo;
    // Another name cannot bring back a missing temporary, so this failure closes the dialog,
    // whereas a failed write below leaves it open.
    if (pending.empty() || !ReadFile(pending, photo)) {
        Tell(QStringLiteral("找不到刚拍的照片，无法命名：\r\n%1")
                 .arg(QString::fromStdString(pending)),
             gui::Icon::Warning);
        g_window->CloseFromCode();
        return;
    }
    // A typed extension does not choose the format: "cat.bmp" with the format ".JPG" is passed on
    // as "cat" and ".JPG".
    const BatchPhotoTarget target =
        NamedPhotoTarget(BatchSettings.saveDir, PhotoBaseName(name, order), BatchSettings.format);
    const PhotoWrite written = CreateBatchPhoto(target, photo);
    if (!written.written) {
        // The photo stays where it is; the user may try another name.
        Tell(QStringLiteral("无法保存照片：\r\n%1\r\n%"
                            "2\r\n照片仍在临时文件中，请换一个名称或检查保存目录后再按确定。")
                 .arg(QString::fromStdString(written.path), QString::fromStdString(written.reason)),
             gui::Icon::Warning);
        return;
    }
    unlink(pending.c_str());
    g_window->CloseFromCode();
}
