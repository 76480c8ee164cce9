// Saving the framed region: the pixels inside the capture frame, exactly as the view shows
// them, go to a file of the user's choice in the format its name's ending asks for; a JPG
// gets the highest quality that keeps it within the JPG target.
#include <unistd.h>

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "codec/gdiplus_session.h"
#include "codec/jpeg_fit.h"
#include "codec/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/text/text.h"
#include "workspace/frame_capture.h"
#include "workspace/main_window.h"
#include "workspace/records.h"
#include "workspace/save_region.h"
#include "workspace/text_tool.h"

namespace {

struct OutputFormat {
    std::string_view ending;
    int encoder;  // EncoderFormat; kEncoderJpeg means the quality search
};

// Tested in this order; the first ending that matches decides.
constexpr OutputFormat kOutputFormats[] = {
    {"jpg", kEncoderJpeg}, {"jpeg", kEncoderJpeg}, {"bmp", kEncoderBmp},
    {"gif", kEncoderGif},  {"tiff", kEncoderTiff}, {"png", kEncoderPng},
};

void Tell(const QString& text, gui::Icon icon) {
    gui::Dialogs().MessageBox(text, QStringLiteral("提示"), gui::Buttons::Ok, icon);
}

void FocusView() { Main().可视画板->setFocus(); }

// The encoder a file name asks for: its ending after ASCII capitals are made small and
// full-width forms half-width (so a full-width capital stays a capital and matches
// nothing); 0 when no ending matches.
int EncoderForName(const std::string& path) {
    const std::string folded = FullWidthToHalfWidth(AsciiLower(path));
    for (const OutputFormat& f : kOutputFormats) {
        if (std::string_view(folded).ends_with(f.ending)) return f.encoder;
    }
    return 0;
}

// What the user is told when the file could not be written: whether a file was there (and is
// kept) or nothing was saved, and why, as far as we know it.
QString WriteFailureText(const std::string& path, bool existed, WriteFailure why) {
    const QString head =
        QStringLiteral("无法写入文件：\r\n%1\r\n").arg(QString::fromStdString(path));
    if (why == WriteFailure::NotAFile) {
        return head + QStringLiteral("这个名字已被文件夹或其他非普通文件占用，没有保存任何文件。");
    }
    if (!existed) {
        return head + QStringLiteral("文件夹可能是只读的，或磁盘已满。没有保存任何文件。");
    }
    if (why == WriteFailure::NoTemporary) {
        return head + QStringLiteral(
                          "文件所在的文件夹不允许新建文件，而替换文件须先在同一文件夹中写好新文件。"
                          "原有文件保持不变。");
    }
    return head + QStringLiteral("文件可能是只读的，或磁盘已满。原有文件保持不变。");
}

void WriteOrReport(const std::string& path, const imaging::Bytes& bytes) {
    if (bytes.empty()) {
        Tell(QStringLiteral("图片编码失败，没有保存任何文件。"), gui::Icon::Warning);
        return;
    }
    const bool existed = FileExists(path);
    // An existing file we may not write (read-only) is refused, as the system refuses to
    // write into it; any failure leaves it as it was.
    WriteFailure why = WriteFailure::WriteFailed;
    if ((existed && access(path.c_str(), W_OK) != 0) || !WriteFileAtomically(path, bytes, &why)) {
        Tell(WriteFailureText(path, existed, why), gui::Icon::Warning);
    }
}

}  // namespace

void SaveFramedRegion() {
    if (PictureView.hasPicture == 0) {
        Tell(QStringLiteral("请打开一张图片或拍照一幅图象再进行操作。"), gui::Icon::Info);
        FocusView();
        return;
    }
    if (EditTools.textOn == 1) CommitPendingText();

    gui::SaveOptions options;
    options.defaultExtension = QStringLiteral(".jpg");
    options.overwritePrompt = true;
    options.initialPath = Main().saveDialogLastPath;
    const std::optional<QString> chosen = gui::Dialogs().GetSaveFileName(
        QStringLiteral("采集框内图象另存为："),
        QStringLiteral("图片文件 *.jpg *.bmp *.gif *.png *.tiff|*.jpg;*.bmp;*.gif;*.png;*.tiff"),
        options);
    if (!chosen) return;
    Main().saveDialogLastPath = *chosen;
    const std::string path = chosen->toStdString();

    if (CaptureFrame.width <= 0 || CaptureFrame.height <= 0) {
        Tell(QStringLiteral("输出图片的宽度和高度都必须大于0，没有保存任何文件。"),
             gui::Icon::Info);
        FocusView();
        return;
    }
    // The frame's pixels go to the encoders as they are. The bitmap of an earlier save is let
    // go first, so that it and this capture are never held together.
    ReleaseGdiPlusBitmap();
    HoldGdiPlusBitmap(CaptureFramedPixels());

    const int encoder = EncoderForName(path);
    if (encoder == 0) {
        Tell(QStringLiteral(
                 "文件名须以 .jpg、.jpeg、.bmp、.gif、.tiff 或 .png 结尾，没有保存任何文件。"),
             gui::Icon::Info);
    } else if (encoder != kEncoderJpeg) {
        WriteOrReport(path, EncodeGdiPlusBitmap(encoder, 0, false));
    } else if (!GdiPlusState.bitmap) {
        WriteOrReport(path, imaging::Bytes());
    } else {
        const codec::JpegFit fit =
            codec::FitJpegQuality(*GdiPlusState.bitmap, CaptureFrame.jpgTargetBytes, 0);
        switch (fit.outcome) {
        case codec::JpegFit::Outcome::Fits:
            WriteOrReport(path, fit.bytes);
            break;
        case codec::JpegFit::Outcome::TooLarge:
            Tell(QString::fromStdString(codec::JpegMinimumSizeMessage(fit.smallestBytes)),
                 gui::Icon::None);
            break;
        case codec::JpegFit::Outcome::EncoderFailed:
            WriteOrReport(path, imaging::Bytes());
            break;
        }
    }
    FocusView();
}

void OnSaveButtonClick() { SaveFramedRegion(); }

void OnMenuSaveHeadshotAs() { SaveFramedRegion(); }
