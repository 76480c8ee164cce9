/*
 * Passes the camera side's requests through to state held elsewhere: sizes come from CaptureFrame,
 * texts and colour from the main window's widgets. Nothing is cached here, so each call sees the
 * values of that moment.
 */
#include "workspace/workspace_calls.h"

#include "workspace/main_window.h"
#include "workspace/records.h"

OutputSize CurrentOutputSize() {
    return OutputSize{CaptureFrame.width, CaptureFrame.height, CaptureFrame.jpgTargetBytes};
}

// Dereferences the edit boxes, so they must already exist; the texts come back as UTF-8, unparsed.
OutputSizeTexts CurrentOutputSizeTexts() {
    MainWindowUi& ui = Main();
    return OutputSizeTexts{ui.像宽编辑框->text().toStdString(), ui.像高编辑框->text().toStdString(),
                           ui.数值编辑框->text().toStdString()};
}

void SetWidthBoxText(const std::string& text) {
    Main().像宽编辑框->SetTextFromCode(QString::fromStdString(text));
}

void SetHeightBoxText(const std::string& text) {
    Main().像高编辑框->SetTextFromCode(QString::fromStdString(text));
}

void SetJpgKbBoxText(const std::string& text) {
    Main().数值编辑框->SetTextFromCode(QString::fromStdString(text));
}

QColor CurrentFrameColour() { return Main().采集框颜色选择器->Colour(); }

QWidget* MainWindowWidget() { return Main().window; }

FrameExcess WindowFrameExcess() {
    return FrameExcess{AppState.frameExtraWidth, AppState.frameExtraHeight};
}

// The pointers lead into HoldRepeat itself, so a write through them changes the shared record at
// once.
PreviewHoldState PreviewHold() {
    return PreviewHoldState{&HoldRepeat.ticks, &HoldRepeat.previewUpHeld,
                            &HoldRepeat.previewDownHeld, &HoldRepeat.previewLeftHeld,
                            &HoldRepeat.previewRightHeld};
}
