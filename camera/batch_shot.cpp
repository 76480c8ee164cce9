// The batch shot: the live picture inside the batch frame, encoded in the batch format and
// written into the save folder under the naming mode's name, never over another file. The
// shutter sounds once the photo is written.
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "camera/batch_calls.h"
#include "camera/batch_naming.h"
#include "camera/batch_settings_window.h"
#include "camera/batch_shot.h"
#include "camera/camera_window.h"
#include "camera/excel_calls.h"
#include "camera/photo_name_dialog.h"
#include "camera/records.h"
#include "codec/gdiplus_session.h"
#include "codec/jpeg_fit.h"
#include "codec/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing_panel.h"
#include "platform/sound/sound.h"
#include "workspace/workspace_calls.h"

namespace {

BatchCaptureSource g_capture;
BatchClock g_clock;

void Tell(const QString& text, const QString& caption = QStringLiteral("提示")) {
    gui::Dialogs().MessageBox(text, caption, gui::Buttons::Ok, gui::Icon::None);
}

bool KnownFormat(const std::string& f) { return f == ".JPG" || f == ".BMP" || f == ".GIF"; }

QDateTime ShotTime() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

QImage CaptureFrameImage(int32_t width, int32_t height) {
    return g_capture ? g_capture(width, height) : CapturePreviewFrame(width, height);
}

// The held bitmap in the batch format; empty bytes with a message when it cannot be had.
imaging::Bytes EncodeShot(const std::string& format, double jpgTargetBytes) {
    if (format == ".BMP") return EncodeGdiPlusBitmap(kEncoderBmp, 0, false);
    if (format == ".GIF") return EncodeGdiPlusBitmap(kEncoderGif, 0, false);
    if (!GdiPlusState.bitmap) return imaging::Bytes();
    // Quality 100 down to 1 (never 0 for a batch shot), the first that fits the target.
    const codec::JpegFit fit = codec::FitJpegQuality(*GdiPlusState.bitmap, jpgTargetBytes, 1);
    if (fit.outcome == codec::JpegFit::Outcome::TooLarge) {
        Tell(QString::fromStdString(codec::JpegMinimumSizeMessage(fit.smallestBytes)));
        return imaging::Bytes();
    }
    if (fit.outcome == codec::JpegFit::Outcome::EncoderFailed) {
        Tell(QStringLiteral("图片编码失败，没有保存任何文件。"));
        return imaging::Bytes();
    }
    return fit.bytes;
}

// The shutter, not waited for; it sounds only for a photo that was written, so a shot that
// saved nothing is never taken for one.
void Shutter() {
    if (BatchSettings.shutterSound == 1) PlayShutterSound();
}

// The camera window's device still delivers (a capture seam of a test counts as connected).
bool CameraStillConnected() {
    if (g_capture || !CameraWindowLoaded()) return true;
    return Camera().视频设备1->Connected();
}

void RescueAtExit() { SavePendingPhotoUnnamed(); }

// Whatever way the program ends (the end of main included, without MainWindow's close), a
// photo waiting for its name is moved into the save folder before the temporary folder goes:
// registered after that folder's own removal, this runs before it.
void SavePendingPhotoAtExit() {
    static const bool registered = std::atexit(RescueAtExit) == 0;
    (void)registered;
}

void TellWriteFailure(const PhotoWrite& w) {
    Tell(QStringLiteral("无法写入照片文件：\r\n%1\r\n%2\r\n这张照片没有保存。")
             .arg(QString::fromStdString(w.path), QString::fromStdString(w.reason)));
}

}  // namespace

void SetBatchCaptureForTesting(BatchCaptureSource source) { g_capture = std::move(source); }
void SetBatchClockForTesting(BatchClock clock) { g_clock = std::move(clock); }

void PlayShutterSound() {
    static const std::vector<uint8_t> clip = [] {
        Q_INIT_RESOURCE(sounds);
        QFile f(QStringLiteral(":/sounds/shutter.wav"));
        std::vector<uint8_t> bytes;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray all = f.readAll();
            bytes.assign(all.begin(), all.end());
        }
        return bytes;
    }();
    sound::PlayWaveOnce(clip);
}

void TakeBatchShot() {
    const BatchSettingsRecord& s = BatchSettings;
    // 1. The save folder.
    if (s.saveDir.empty() || !FolderExists(s.saveDir)) {
        if (!s.saveDir.empty()) {
            Tell(QStringLiteral("批量速拍图片保存目录不存在，请重新设置。"),
                 QStringLiteral("提示："));
        }
        LoadBatchSettingsWindow();
        return;
    }
    // Only a hand-edited settings file holds another mode or format.
    if (s.namingMode < 0 || s.namingMode > 4 || !KnownFormat(s.format)) {
        Tell(QStringLiteral("批量速拍的命名方式或图片格式设置无效，请重新设置。"),
             QStringLiteral("提示："));
        LoadBatchSettingsWindow();
        return;
    }
    // 2. Where the photo goes.
    if (s.namingMode == 4 && !ExcelNamingReadyForShot()) return;
    const bool askName = s.namingMode == 3;
    BatchPhotoTarget target;
    if (askName) {
        const std::string temp = PrivateTempFolder();
        if (temp.empty()) {
            Tell(QStringLiteral("无法建立临时文件夹，没有拍照。"));
            return;
        }
        // The photo of a dialog closed with its close box is kept, not written over.
        SavePendingPhotoUnnamed();
        BatchSession.pendingPhotoPath = temp + "临时C" + s.format;
        SavePendingPhotoAtExit();
    } else {
        target = BuildBatchPhotoPath(s.namingMode, s.saveDir, s.customPrefix, s.format, ShotTime(),
                                     ExcelNaming.cellText);
    }
    // 3. The picture inside the batch frame, exactly the output size.
    const OutputSize out = CurrentOutputSize();
    const QImage shot = CaptureFrameImage(out.width, out.height);
    if (shot.isNull() || shot.width() != out.width || shot.height() != out.height) {
        if (!CameraStillConnected()) {
            // The retry button has taken the shoot button's place (VideoDevice::Stopped).
            Tell(
                QStringLiteral("摄像头已停止工作（可能已被拔出或被别的程序占用），没有保存任何"
                               "文件。\r\n请检查摄像头的连接后按“重 试”。"));
        } else {
            Tell(QStringLiteral("摄像头还没有画面，没有保存任何文件。"));
        }
        return;
    }
    CreateGdiPlusBitmap(gui::BmpFileOf(shot));

    // 5. Encoding.
    const imaging::Bytes bytes = EncodeShot(s.format, out.jpgTargetBytes);
    if (bytes.empty()) return;

    // 6. The write, then the shutter and 7. the follow-up, only for a photo that is there.
    if (askName) {
        if (!WriteFileAtomically(BatchSession.pendingPhotoPath, bytes)) {
            PhotoWrite w;
            w.path = BatchSession.pendingPhotoPath;
            w.reason = WriteFailureReason(w.path, errno, bytes.size());
            TellWriteFailure(w);
            return;
        }
        Shutter();
        LoadPhotoNameDialog();
        return;
    }
    const PhotoWrite written = CreateBatchPhoto(target, bytes);
    if (!written.written) {
        TellWriteFailure(written);
        return;
    }
    Shutter();
    if (s.namingMode == 4) StepToNextSheetRowAfterShot();
}
