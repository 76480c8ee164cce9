// EditToolWindow: building it from its layout and the one table that binds its events to the
// handlers.
#include "workspace/edit_tool_window.h"

#include <qdrawutil.h>
#include <QFile>
#include <QPainter>
#include <QPixmap>

#include "codec/picture_qimage.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/events.h"
#include "platform/imaging/decode.h"
#include "workspace/edit_tools.h"
#include "workspace/hints.h"
#include "workspace/main_window.h"
#include "workspace/text_tool.h"
#include "workspace/tool_colours.h"
#include "workspace/tool_pointers.h"

namespace {

// Creates the tool window once and connects its controls to handlers defined in other files.
// LoadEditToolWindow makes the window and passes Build as the loading step. Build fills the single
// g_tools record, gives the controls their starting look and lets WireEvents bind the events last.
// Handlers take no window argument: they reach the controls through Tools(), which returns this
// same record.
EditToolWindowUi g_tools;

constexpr int kOuterWidth = 75;
constexpr int kOuterHeight = 318;
// The fixed tool-window border: the window draws it itself, as no window manager draws a
// border without a caption (and on a bare X server there is none at all).
constexpr int kBorder = 3;

using Mouse = void (*)(int, int, int);

// Reorders the arguments: the event supplies button, modifiers, x, y, while the hint handlers take
// x, y, modifiers. The button is dropped, and returning true leaves the control's default handling
// in place.
void Hover(QWidget* w, Mouse handler) {
    gui::OnMouseMove(w, [handler](int, int mods, int x, int y) {
        handler(x, y, mods);
        return true;
    });
}

// The palette chart, stretched to the picture box.
void ShowPalette(QLabel* box) {
    QFile file(QStringLiteral(":/forms/palette.bmp"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const imaging::Image chart =
        imaging::Decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    // A missing or incompletely decoded chart leaves the box without a picture; the rest of the
    // window is still built.
    if (!chart.complete()) return;
    box->setPixmap(QPixmap::fromImage(ToQImage(chart)));
}

void WireEvents(EditToolWindow* w) {
    EditToolWindowUi& ui = g_tools;

    w->SetCreatedHandler(OnEditToolWindowCreated);
    // Without caption or system menu the window is never closed; only 编辑 hides it.
    w->SetCloseQueryHandler([] { return false; });

    // The three tools.
    gui::OnClicked(ui.画笔选择框, OnPenCheckToggled);
    gui::OnClicked(ui.文字选择框, OnTextCheckToggled);
    gui::OnClicked(ui.吸管选择框, OnEyedropperCheckToggled);
    // Only a right press is acted on here. True is returned for every button, so a left press
    // still reaches the check box and ticks it.
    gui::OnMouseDown(ui.文字选择框, [](int button, int, int, int) {
        if (button == gui::kRightButton) OnTextCheckRightDown();
        return true;
    });

    // Colour and width.
    ui.颜色选择器1->SetPickedHandler(OnPenColourPickerChanged);
    gui::OnMouseDown(ui.图片框1, [](int button, int mods, int x, int y) {
        if (button == gui::kLeftButton) OnPalettePictureMouseDown(x, y, mods);
        return true;
    });
    ui.线宽编辑框->SetChangeHandler(OnLineWidthBoxChanged);
    ui.线宽编辑框->SetSpinHandler(StepLineWidth);

    // Hints.
    Hover(ui.centralwidget, OnEditToolWindowHover);
    Hover(ui.分组框1, OnToolsGroupHover);
    Hover(ui.画笔选择框, OnPenCheckHover);
    Hover(ui.文字选择框, OnTextCheckHover);
    Hover(ui.吸管选择框, OnEyedropperCheckHover);
    Hover(ui.分组框2, OnLineWidthGroupHover);
    Hover(ui.画笔粗细外形框, OnLineWidthSampleHover);
    Hover(ui.线宽编辑框, OnLineWidthBoxHover);
    // The arrows may be absent, hence the null test. findChildren searches all levels, so nested
    // parts of the arrows show the same hint as the box.
    if (QWidget* arrows = ui.线宽编辑框->SpinArrowsWidget()) {
        Hover(arrows, OnLineWidthBoxHover);
        for (QWidget* part : arrows->findChildren<QWidget*>()) Hover(part, OnLineWidthBoxHover);
    }
    Hover(ui.分组框3, OnColourGroupHover);
    Hover(ui.颜色选择器1, OnPenColourPickerHover);
    Hover(ui.图片框1, OnPalettePictureHover);
}

void Build(EditToolWindow* w) {
    g_tools.setupUi(w);
    g_tools.window = w;
    w->setFixedSize(kOuterWidth, kOuterHeight);
    w->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    ShowPalette(g_tools.图片框1);
    SetEyedropperPointer(g_tools.图片框1);
    ApplyToolColour();
    OnLineWidthBoxChanged();
    WireEvents(w);
}

}  // namespace

EditToolWindow::EditToolWindow(QWidget* owner) : gui::FormWindow(owner) {
    // A tool window with nothing but its border: no caption bar, system menu or buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint);
    // Shown beside MainWindow, which keeps the activation and the view the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void EditToolWindow::paintEvent(QPaintEvent* event) {
    gui::FormWindow::paintEvent(event);
    QPainter p(this);
    const QPalette& pal = palette();
    // Raised: light on the top and left, shadow on the bottom and right, then the face.
    qDrawWinPanel(&p, rect(), pal, false);
    p.setPen(pal.color(QPalette::Button));
    p.drawRect(rect().adjusted(kBorder - 1, kBorder - 1, -kBorder, -kBorder));
}

EditToolWindowUi& Tools() { return g_tools; }

EditToolWindow* LoadEditToolWindow() {
    // Registered before Build runs, since ShowPalette reads its chart from the resources.
    Q_INIT_RESOURCE(edit_tools);
    auto* w = new EditToolWindow(Main().window);
    w->LoadHidden([w](gui::FormWindow*) { Build(w); });
    return w;
}
