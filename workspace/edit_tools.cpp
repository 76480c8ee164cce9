// EditToolWindow beside MainWindow and the switching of its three tools.
#include "workspace/edit_tools.h"

#include <QScreen>
#include <QString>
#include <algorithm>

#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "workspace/edit_tool_window.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/text_tool.h"
#include "workspace/tool_pointers.h"
#include "workspace/view_pointer.h"

namespace {

// EditToolWindow's outer width; it sits this far left of and below MainWindow's corner.
constexpr int kToolWindowOffset = 75;

void FocusView() { gui::Focus(Main().可视画板); }

// Clears the flag and the tick together so the two agree. Like TextOff and EyedropperOff, it
// leaves pointer, focus and pending text to the caller.
void PenOff() {
    EditTools.penOn = 0;
    Tools().画笔选择框->setChecked(false);
}
void TextOff() {
    EditTools.textOn = 0;
    Tools().文字选择框->setChecked(false);
}
void EyedropperOff() {
    EditTools.eyedropperOn = 0;
    Tools().吸管选择框->setChecked(false);
}

// The end of every switch: the view shows the pointer of the tool now on and takes the focus.
void PointAndFocus(ToolPointer pointer) {
    SetViewPointer(pointer);
    FocusView();
}

// A tool ticked off: no tool is on.
void SwitchOff(int& toolOn) {
    toolOn = 0;
    PointAndFocus(ToolPointer::Default);
}

// The place nearest to `wanted` where the whole tool window lies on the screen that holds
// MainWindow (within its work area), so that its tools can always be reached.
QPoint OnMainWindowScreen(QPoint wanted, QSize outer) {
    const QScreen* screen = Main().window->screen();
    if (!screen) return wanted;
    const QRect area = screen->availableGeometry();
    const auto keepIn = [](int v, int low, int span, int size) {
        // A window larger than the area keeps its top-left corner on it.
        return std::max(low, std::min(v, low + span - size));
    };
    return {keepIn(wanted.x(), area.left(), area.width(), outer.width()),
            keepIn(wanted.y(), area.top(), area.height(), outer.height())};
}

void PlaceBesideMainWindow() {
    if (!Tools().window || !Main().window) return;
    const QPoint corner = Main().window->Position();
    EditToolWindow* tools = Tools().window;
    // Its right edge against MainWindow's left edge, 75 pixels below its top, unless that
    // would put it (partly) off the screen.
    const QPoint place = OnMainWindowScreen(corner + QPoint(-kToolWindowOffset, kToolWindowOffset),
                                            tools->frameGeometry().size());
    // Top first, then left, as two separate writes.
    tools->SetPosition(tools->Position().x(), place.y());
    tools->SetPosition(place.x(), tools->Position().y());
}

}  // namespace

void OnMenuEdit() {
    if (PictureView.hasPicture == 0) {
        gui::Dialogs().MessageBox(QStringLiteral("请打开一张图片或拍照一幅图象再进行操作。"),
                                  QStringLiteral("提示"), gui::Buttons::Ok, gui::Icon::None);
        return;
    }
    // The toolWindowShown flag decides the direction of the toggle, not the widget's own
    // visibility, so both branches must keep it up to date.
    if (EditTools.toolWindowShown == 1) {
        EditTools.toolWindowShown = 0;
        Tools().window->hide();
        // Tested before TextOff below, which clears the flag that tells whether text may be
        // pending.
        if (EditTools.textOn == 1) CommitPendingText();
        PenOff();
        TextOff();
        EyedropperOff();
        SetViewPointer(ToolPointer::Default);
    } else {
        EditTools.toolWindowShown = 1;
        Tools().window->Show();
        gui::Focus(Main().焦点框);
    }
    FocusView();
}

void OnMainWindowMoved() { PlaceBesideMainWindow(); }

void OnEditToolWindowCreated() {
    Tools().window->hide();
    PlaceBesideMainWindow();
}

void OnPenCheckToggled() {
    PictureView.leftButtonHeld = 0;
    if (Tools().画笔选择框->isChecked()) {
        // Has to come before TextOff, which would zero textOn and so skip the commit.
        if (EditTools.textOn == 1) CommitPendingText();
        EditTools.penOn = 1;
        EyedropperOff();
        TextOff();
        PointAndFocus(ToolPointer::Pen);
    } else {
        // The click has already removed the tick, so only the flag needs clearing.
        SwitchOff(EditTools.penOn);
        // Copies the picture over the view again, which removes the pen-size circle drawn there.
        RefreshViewPanel();
    }
}

void OnTextCheckToggled() {
    if (Tools().文字选择框->isChecked()) {
        // Reads penOn before PenOff clears it; the refresh is needed only when the pen was the
        // tool being left.
        if (EditTools.penOn == 1) RefreshViewPanel();
        EditTools.textOn = 1;
        PenOff();
        EyedropperOff();
        PointAndFocus(ToolPointer::IBeam);
    } else {
        SwitchOff(EditTools.textOn);
        // Not guarded by textOn as in the other handlers, because SwitchOff has just set it to 0.
        CommitPendingText();
    }
}

void OnEyedropperCheckToggled() {
    if (Tools().吸管选择框->isChecked()) {
        // Both tests look at the outgoing tool, so they must precede PenOff and TextOff.
        if (EditTools.penOn == 1) RefreshViewPanel();
        if (EditTools.textOn == 1) CommitPendingText();
        EditTools.eyedropperOn = 1;
        PenOff();
        TextOff();
        PointAndFocus(ToolPointer::Eyedropper);
    } else {
        SwitchOff(EditTools.eyedropperOn);
    }
}

void OnViewPanelRightDown(int, int, int) { CancelAllTools(); }
void OnTextInputBoxRightDown(int, int, int) { CancelAllTools(); }

void CancelAllTools() {
    MainWindowUi& ui = Main();
    // A right press while the pen is held ends the stroke as a release would: it becomes part
    // of the picture before the pen goes off.
    EndPenStroke();
    if (EditTools.textOn == 1) {
        WriteTextBoxOnDisplay();
        ui.文字输入编辑框->SetTextFromCode(QString());
        ui.文字输入编辑框->hide();
        CommitDisplayToPicture();
    }
    SetViewPointer(ToolPointer::Default);
    PenOff();
    EyedropperOff();
    TextOff();
    ui.文字输入编辑框->hide();
    if (PictureView.hasPicture == 1) RefreshViewPanel();
}

// The ticks are the source here and the flags follow them, tried in the order pen, eyedropper,
// text. With no tick, or with only text ticked and includeText false, both flags and pointer stay
// as they are.
void ReapplyToolCursor(bool includeText) {
    if (EditTools.toolWindowShown != 1) return;
    EditToolWindowUi& tools = Tools();
    if (tools.画笔选择框->isChecked()) {
        EditTools.penOn = 1;
        SetViewPointer(ToolPointer::Pen);
    } else if (tools.吸管选择框->isChecked()) {
        EditTools.eyedropperOn = 1;
        SetViewPointer(ToolPointer::Eyedropper);
    } else if (includeText && tools.文字选择框->isChecked()) {
        EditTools.textOn = 1;
        SetViewPointer(ToolPointer::IBeam);
    }
}
