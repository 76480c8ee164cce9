// Turning the current picture by a quarter turn: the picture goes to a scratch BMP, is turned
// into a second one, and that one becomes the current picture.
#include "workspace/rotation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "codec/gdiplus_session.h"
#include "codec/picture_qimage.h"
#include "codec/rotate.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing_panel.h"
#include "platform/imaging/decode.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The scratch files stay from one turn to the next and go when the program ends, so that the
// private folder (removed at exit when empty) does not keep two full-size BMPs per run.
std::string g_scratchFiles[2];

void RemoveScratchFiles() {
    for (const std::string& path : g_scratchFiles) {
        if (!path.empty()) ::unlink(path.c_str());
    }
}

void RememberScratchFiles(const std::string& before, const std::string& after) {
    static const bool registered = std::atexit(RemoveScratchFiles) == 0;
    (void)registered;
    g_scratchFiles[0] = before;
    g_scratchFiles[1] = after;
}

// Writes a scratch file of this process (no flush to disk: nothing is lost when it is). A file
// already there is removed first, so a failed write can never leave an older picture behind
// to be turned.
bool WriteScratchFile(const std::string& path, const imaging::Bytes& bytes) {
    ::unlink(path.c_str());
    if (bytes.empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

// The picture turned through the two scratch files; a null image when any step fails.
QImage TurnedPicture(const QImage& picture, float angle) {
    // Only the private folder of this process holds them, never a shared one.
    if (AppState.tempDir.empty()) return {};
    const std::string before = AppState.tempDir + "临时E.bmp";
    const std::string after = AppState.tempDir + "临时F.bmp";
    RememberScratchFiles(before, after);
    // The picture at its own size, whatever the zoom.
    if (!WriteScratchFile(before, gui::BmpFileOf(picture))) return {};
    // Both files are written as ever, but neither is read back: the picture is what was just
    // written to the first, and the turned canvas is what went into the second (replaced
    // whole, like the first not flushed to disk).
    imaging::Image turned;
    if (!RotateImageFile(before, after, angle, kWhite, kEncoderBmp, true,
                         RotateHandOff{&picture, &turned, true}))
        return {};
    return ToQImage(std::move(turned));
}

}  // namespace

void RotatePicture(float angle) {
    if (PictureView.hasPicture == 0) return;
    QImage turned = TurnedPicture(PictureView.pictureHandle, angle);
    if (turned.isNull()) {
        gui::Dialogs().MessageBox(QStringLiteral("旋转失败！"), QStringLiteral("提示："),
                                  gui::Buttons::Ok, gui::Icon::None);
        return;
    }
    PictureView.pictureHandle = std::move(turned);
    RebuildView();
}
