// The output size: the preset list, the width and height boxes, growing MainWindow when the
// frame no longer fits the view, and the frame colour.
#include "workspace/output_size.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <string>

#include "camera/camera_calls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/capture_frame.h"
#include "workspace/main_layout.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/text_tool.h"

namespace {

constexpr int kCustomPresetIndex = 1;
// The view is kept this much larger than the frame when the window grows for it.
constexpr int kFrameMargin = 60;

const SizePreset kPresets[] = {
    {"默认", "160", "210"},  {"自定义", nullptr, nullptr}, {"身份证", "358", "441"},
    {"1寸照", "100", "144"}, {"2寸照", "136", "208"},      {"论坛头像", "100", "100"},
};

std::string TextOf(const gui::EditBox* box) { return box->text().toStdString(); }

// Brings CapturePanel and the outline to the frame as it is now.
void PlaceAndDrawFrame() {
    PlaceCapturePanel();
    if (PictureView.hasPicture == 1) {
        RefreshViewPanel();
    }
}

// Set while a refused size box gets the size in force back: that size is taken as it is, so a
// view that has since grown past the limit cannot refuse it again and again.
bool g_restoringSize = false;

// The changed handler of one size box; the width and height boxes differ only in their side.
void OnSizeBoxChanged(FrameSide side) {
    MainWindowUi& ui = Main();
    const bool isWidth = side == FrameSide::Width;
    gui::EditBox* box = isWidth ? ui.像宽编辑框 : ui.像高编辑框;

    if (EditTools.textOn == 1) {
        CommitPendingText();
    }
    const std::string text = TextOf(box);
    const int32_t value = Int32OfText(text);
    int32_t& field = isWidth ? CaptureFrame.width : CaptureFrame.height;

    const int64_t width = isWidth ? value : CaptureFrame.width;
    const int64_t height = isWidth ? CaptureFrame.height : value;
    if (!g_restoringSize &&
        !FrameSizeAcceptable(width, height, gui::Width(ui.可视画板), gui::Height(ui.可视画板))) {
        gui::Dialogs().MessageBox(
            QStringLiteral("采集框尺寸 %1 x %2 像素太大，无法设置，已保留原尺寸。")
                .arg(width)
                .arg(height),
            QStringLiteral("提示"), gui::Buttons::Ok, gui::Icon::None);
        // The box shows the size in force again (its change handler accepts it at once).
        g_restoringSize = true;
        box->SetTextFromCode(QString::number(field));
        g_restoringSize = false;
        return;
    }
    field = value;

    OnOutputSizeChanged(side, CaptureFrame.width, CaptureFrame.height, text);

    const int view = isWidth ? gui::Width(ui.可视画板) : gui::Height(ui.可视画板);
    if (static_cast<double>(value) + kFrameMargin - view >= -kNumberTolerance) {
        // The view is too small: MainWindow grows by what the view lacks, and its resize lays
        // the view out frame + 60 pixels large, centres the frame, places CapturePanel and
        // rebuilds the view. The view follows the client area pixel for pixel, so the client
        // area grows by the shortfall, whatever frame the window system draws around it.
        MainWindow* window = ui.window;
        const QSize before = window->ClientSize();
        const int shortfall = value + kFrameMargin - view;
        if (isWidth) {
            ResizeClientAreaKeepingFocus(before.width() + shortfall, before.height());
        } else {
            ResizeClientAreaKeepingFocus(before.width(), before.height() + shortfall);
        }
        // A size that comes out unchanged (the view already exactly frame + 60, or a maximised
        // window) raises no resize: the frame is brought to its new size here.
        if (window->ClientSize() == before) {
            PlaceAndDrawFrame();
        }
    } else {
        // The frame keeps its top-left corner and grows or shrinks to the right and downwards.
        PlaceAndDrawFrame();
    }
}

// The spin of a size box: the preset becomes "自定义" and the box's number moves by step.
void OnSizeBoxSpin(gui::EditBox* box, int step) {
    Main().尺寸组合框->setCurrentIndex(kCustomPresetIndex);
    box->SetTextFromCode(QString::fromStdString(FormatG13(NumberOfText(TextOf(box)) + step)));
}

}  // namespace

const SizePreset* SizePresetAt(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kPresets))) {
        return nullptr;
    }
    return &kPresets[index];
}

void FillSizePresets() {
    MainWindowUi& ui = Main();
    for (const SizePreset& preset : kPresets)
        ui.尺寸组合框->addItem(QString::fromUtf8(preset.item));
    const SizePreset& start = kPresets[kDefaultPresetIndex];
    ui.像宽编辑框->setText(QString::fromUtf8(start.widthText));
    ui.像高编辑框->setText(QString::fromUtf8(start.heightText));
}

bool FrameSizeAcceptable(int64_t width, int64_t height, int64_t viewWidth, int64_t viewHeight) {
    if (width > gui::kMaxCoordinate || height > gui::kMaxCoordinate) {
        return false;
    }
    const int64_t needWidth = std::max<int64_t>({viewWidth, width + kFrameMargin, 0});
    const int64_t needHeight = std::max<int64_t>({viewHeight, height + kFrameMargin, 0});
    return static_cast<uint64_t>(needWidth) * static_cast<uint64_t>(needHeight) <=
           kMaxFrameViewPixels;
}

void OnSizePresetComboChanged() {
    MainWindowUi& ui = Main();
    if (EditTools.textOn == 1) {
        CommitPendingText();
    }
    const int index = ui.尺寸组合框->currentIndex();
    if (index == kCustomPresetIndex) {
        gui::Focus(ui.可视画板);
        return;
    }
    const SizePreset* preset = SizePresetAt(index);
    if (preset == nullptr) {
        return;
    }
    const int w = std::stoi(preset->widthText);
    const int h = std::stoi(preset->heightText);
    // Centred for the new size before the boxes are written, so each size handler finds the
    // frame in place.
    CaptureFrame.left = PictureView.centreX - w / 2;
    CaptureFrame.top = PictureView.centreY - h / 2;
    ui.像宽编辑框->SetTextFromCode(QString::fromUtf8(preset->widthText));
    ui.像高编辑框->SetTextFromCode(QString::fromUtf8(preset->heightText));
    gui::Focus(ui.可视画板);
}

void OnWidthBoxChanged() { OnSizeBoxChanged(FrameSide::Width); }
void OnHeightBoxChanged() { OnSizeBoxChanged(FrameSide::Height); }

void OnWidthBoxSpin(int step) { OnSizeBoxSpin(Main().像宽编辑框, step); }
void OnHeightBoxSpin(int step) { OnSizeBoxSpin(Main().像高编辑框, step); }

// Every typed character makes the preset "自定义"; the character goes into the box unchanged.
void OnWidthBoxChar(int) { Main().尺寸组合框->setCurrentIndex(kCustomPresetIndex); }
void OnHeightBoxChar(int) { Main().尺寸组合框->setCurrentIndex(kCustomPresetIndex); }

void OnFrameColourPickerChanged() {
    MainWindowUi& ui = Main();
    OnFrameColourChanged(ui.采集框颜色选择器->Colour());
    if (PictureView.hasPicture == 0) {
        return;
    }
    if (EditTools.textOn == 1) {
        CommitPendingText();
    }
    RefreshViewPanel();
    gui::Focus(ui.可视画板);
}
