// MainWindow: building it from its layout and the one table that binds its events to the
// handlers.
#include "workspace/main_window.h"

#include <QIcon>

#include "camera/camera_calls.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/events.h"
#include "platform/gui/fatal.h"
#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"
#include "workspace/capture_frame.h"
#include "workspace/edit_tools.h"
#include "workspace/help_file.h"
#include "workspace/hints.h"
#include "workspace/jpg_target.h"
#include "workspace/main_layout.h"
#include "workspace/open_picture.h"
#include "workspace/output_size.h"
#include "workspace/picture_view.h"
#include "workspace/save_region.h"
#include "workspace/startup.h"
#include "workspace/text_tool.h"
#include "workspace/toolbar.h"
#include "workspace/view_keys.h"
#include "workspace/view_pointer.h"

namespace {

MainWindowUi g_ui;

// Fonts the layout gives by pixel height ("fontPixelSize"): the face and weight come from
// the layout's font.
void ApplyLayoutFonts(QWidget* root) {
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QVariant px = w->property("fontPixelSize");
        if (!px.isValid()) continue;
        const QFont f = w->font();
        const QString face = f.families().isEmpty() ? f.family() : f.families().first();
        w->setFont(gui::LayoutFont(face, px.toInt(), f.bold()));
    }
    // A control's font is its own: the controls inside a container with a font of its own
    // (the headshot group's caption font) keep the default GUI font.
    for (QWidget* w : widgets) {
        if (!w->property("fontPixelSize").isValid()) continue;
        const auto children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* c : children) {
            if (!c->property("fontPixelSize").isValid()) c->setFont(gui::DefaultGuiFont());
        }
    }
}

// Children of a panel with an edge are placed in its client pixels, one pixel inside.
void PlaceInClientArea(QWidget* parent) {
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : children) {
        const QRect g = c->geometry();
        gui::Place(c, g.x(), g.y(), g.width(), g.height());
    }
}

// The toolbar spans the client area's top edge and the status bar its bottom edge. The
// toolbar's items wrap onto as many rows as its width needs (ToolbarRowsBelowLayout).
void AlignBars() {
    const QSize client = g_ui.window->ClientSize();
    gui::Place(g_ui.工具条1, 0, 0, client.width(), ToolbarHeightFor(client.width()));
    const int h = gui::Height(g_ui.状态条1);
    gui::Place(g_ui.状态条1, 0, client.height() - h, client.width(), h);
}

using Mouse = void (*)(int, int, int);

// Binds a no-veto handler to the left-button press or release of a control.
void LeftDown(QWidget* w, Mouse handler) {
    gui::OnMouseDown(w, [handler](int button, int mods, int x, int y) {
        if (button == gui::kLeftButton) handler(x, y, mods);
        return true;
    });
}
void LeftUp(QWidget* w, Mouse handler) {
    gui::OnMouseUp(w, [handler](int button, int mods, int x, int y) {
        if (button == gui::kLeftButton) handler(x, y, mods);
        return true;
    });
}
void RightDown(QWidget* w, Mouse handler) {
    gui::OnMouseDown(w, [handler](int button, int mods, int x, int y) {
        if (button == gui::kRightButton) handler(x, y, mods);
        return true;
    });
}
void Hover(QWidget* w, Mouse handler) {
    gui::OnMouseMove(w, [handler](int, int mods, int x, int y) {
        handler(x, y, mods);
        return true;
    });
}
// A press that the handler may swallow (false).
void VetoLeftDown(QWidget* w, bool (*handler)(int, int, int)) {
    gui::OnMouseDown(w, [handler](int button, int mods, int x, int y) {
        return button == gui::kLeftButton ? handler(x, y, mods) : true;
    });
}

// A control made of several widgets (the toolbar with its buttons and separators, an edit box
// with its spin arrows) is one control: moving over any of its parts is moving over it.
void HoverWhole(QWidget* w, Mouse handler) {
    Hover(w, handler);
    const auto parts = w->findChildren<QWidget*>();
    for (QWidget* part : parts) Hover(part, handler);
    if (auto* box = qobject_cast<gui::EditBox*>(w); box && box->SpinArrowsWidget()) {
        HoverWhole(box->SpinArrowsWidget(), handler);
    }
}

void WireEvents(MainWindow* w) {
    MainWindowUi& ui = g_ui;

    // The window.
    w->SetCreatedHandler(OnMainWindowCreated);
    w->SetMovedHandler(OnMainWindowMoved);
    w->SetResizedHandler([] {
        AlignBars();
        OnMainWindowResized();
    });
    w->SetDestroyedHandler(OnMainWindowDestroy);
    Hover(ui.centralwidget, OnMainWindowHover);
    LeftUp(ui.centralwidget, OnMainWindowMouseUp);

    // The view.
    gui::OnMouseMove(ui.可视画板, [](int, int mods, int x, int y) {
        OnViewPanelMouseMove(x, y, mods);
        return true;
    });
    LeftDown(ui.可视画板, OnViewPanelMouseDown);
    LeftUp(ui.可视画板, OnViewPanelMouseUp);
    gui::RouteHeldPointer(ui.可视画板);
    gui::OnHeldPressLost(ui.可视画板, OnViewPanelPressLost);
    RightDown(ui.可视画板, OnViewPanelRightDown);
    gui::OnKeyDown(ui.可视画板, [](int key, int mods) { return OnViewPanelKeyDown(key, mods); });
    gui::OnWheel(ui.可视画板, [](int notches, int mods, int, int) {
        OnViewPanelWheel(notches, mods);
        return true;
    });

    // Scroll bars.
    ui.横向滚动条->SetChangedHandler(OnHScrollChanged);
    ui.纵向滚动条->SetChangedHandler(OnVScrollChanged);
    ui.横向滚动条->SetMouseDownHandler([](int b, int m, int x, int y) {
        if (b == gui::kLeftButton) OnHScrollMouseDown(x, y, m);
        return true;
    });
    ui.纵向滚动条->SetMouseDownHandler([](int b, int m, int x, int y) {
        if (b == gui::kLeftButton) OnVScrollMouseDown(x, y, m);
        return true;
    });
    ui.横向滚动条->SetMouseUpHandler([](int b, int m, int x, int y) {
        if (b == gui::kLeftButton) OnHScrollMouseUp(x, y, m);
        return true;
    });
    ui.纵向滚动条->SetMouseUpHandler([](int b, int m, int x, int y) {
        if (b == gui::kLeftButton) OnVScrollMouseUp(x, y, m);
        return true;
    });

    // The text tool's box.
    ui.文字输入编辑框->SetChangeHandler(OnTextInputBoxChanged);
    gui::OnKeyDown(ui.文字输入编辑框, [](int key, int mods) {
        OnTextInputBoxKeyDown(key, mods);
        return true;
    });
    RightDown(ui.文字输入编辑框, OnTextInputBoxRightDown);
    ui.文字输入编辑框->setContextMenuPolicy(
        Qt::NoContextMenu);  // the right press cancels the tools

    // Output size, preset, colour, JPG target.
    gui::OnActivated(ui.尺寸组合框, [](int) { OnSizePresetComboChanged(); });
    ui.像宽编辑框->SetChangeHandler(OnWidthBoxChanged);
    ui.像宽编辑框->SetSpinHandler(OnWidthBoxSpin);
    ui.像宽编辑框->SetCharHandler([](int ch) {
        OnWidthBoxChar(ch);
        return ch;
    });
    ui.像高编辑框->SetChangeHandler(OnHeightBoxChanged);
    ui.像高编辑框->SetSpinHandler(OnHeightBoxSpin);
    ui.像高编辑框->SetCharHandler([](int ch) {
        OnHeightBoxChar(ch);
        return ch;
    });
    ui.采集框颜色选择器->SetPickedHandler(OnFrameColourPickerChanged);
    ui.数值编辑框->SetChangeHandler(OnJpgKbBoxChanged);
    ui.体积编辑框->SetSpinHandler(OnJpgSizeBoxSpin);
    ui.体积编辑框->SetFocusHandler(OnJpgSizeBoxFocus);
    ui.小于编辑框->SetFocusHandler(OnLessEqualBoxFocus);

    // Saving and the frame's arrow buttons.
    gui::OnClicked(ui.输出按钮, OnSaveButtonClick);
    VetoLeftDown(ui.上移按钮, OnFrameUpButtonMouseDown);
    VetoLeftDown(ui.下移按钮, OnFrameDownButtonMouseDown);
    VetoLeftDown(ui.左移按钮, OnFrameLeftButtonMouseDown);
    VetoLeftDown(ui.右移按钮, OnFrameRightButtonMouseDown);
    LeftUp(ui.上移按钮, OnFrameUpButtonMouseUp);
    LeftUp(ui.下移按钮, OnFrameDownButtonMouseUp);
    LeftUp(ui.左移按钮, OnFrameLeftButtonMouseUp);
    LeftUp(ui.右移按钮, OnFrameRightButtonMouseUp);
    ui.截图时钟->SetTickHandler(OnFrameMoveTimerTick);
    WatchFrameArrowButtons();

    // Toolbar: the click reports the item's number, separators counted.
    const QList<QAction*> items = ui.工具条1->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isSeparator()) continue;
        gui::OnTriggered(items[i], [i] { OnToolbarClick(i); });
    }

    // Menus.
    gui::OnTriggered(ui.menuOpen, OnMenuOpen);
    gui::OnTriggered(ui.menuEdit, OnMenuEdit);
    gui::OnTriggered(ui.menuShoot, OnMenuShoot);
    gui::OnTriggered(ui.menuSaveHeadshotAs, OnMenuSaveHeadshotAs);
    gui::OnTriggered(ui.menuAbout, OnMenuAbout);
    gui::OnTriggered(ui.menuUsageHelp, OnMenuUsageHelp);

    // Hints.
    HoverWhole(ui.工具条1, OnToolbarHover);
    Hover(ui.头像采集分组框, OnHeadshotGroupHover);
    Hover(ui.宽度标签, OnWidthLabelHover);
    HoverWhole(ui.像宽编辑框, OnWidthBoxHover);
    Hover(ui.高度标签, OnHeightLabelHover);
    HoverWhole(ui.像高编辑框, OnHeightBoxHover);
    Hover(ui.JPG体积标签, OnJpgSizeLabelHover);
    HoverWhole(ui.小于编辑框, OnLessEqualBoxHover);
    HoverWhole(ui.数值编辑框, OnJpgKbBoxHover);
    Hover(ui.标签5, OnFrameColourLabelHover);
    Hover(ui.采集框颜色选择器, OnFrameColourPickerHover);
    Hover(ui.上移按钮, OnFrameUpButtonHover);
    Hover(ui.下移按钮, OnFrameDownButtonHover);
    Hover(ui.左移按钮, OnFrameLeftButtonHover);
    Hover(ui.右移按钮, OnFrameRightButtonHover);
    Hover(ui.输出按钮, OnSaveButtonHover);
    Hover(ui.横向滚动条, OnHScrollHover);
    Hover(ui.纵向滚动条, OnVScrollHover);
    Hover(ui.状态条1, OnMainStatusBarHover);
}

void Build(MainWindow* w) {
    g_ui = MainWindowUi{};
    g_ui.setupUi(w);
    g_ui.window = w;
    g_ui.截图时钟 = new gui::Timer(w);
    w->setWindowIcon(QIcon(QStringLiteral(":/forms/main_window_icon.png")));
    ApplyLayoutFonts(w);
    MatchTextBoxToDisplay();
    SetUpToolbarImages(g_ui.工具条1);
    PlaceInClientArea(g_ui.可视画板);
    FillSizePresets();
    g_ui.可视画板->setFocusPolicy(Qt::StrongFocus);
    w->CentreOnScreen();
    WireEvents(w);
}

}  // namespace

MainWindow::MainWindow() = default;

MainWindowUi& Main() { return g_ui; }

MainWindow* LoadMainWindow(bool show) {
    Q_INIT_RESOURCE(main_window);
    gui::RegisterFontSubstitutions();
    auto* w = new MainWindow;
    const auto build = [w](gui::FormWindow*) { Build(w); };
    if (show) {
        w->Load(build);
    } else {
        w->LoadHidden(build);
    }
    return w;
}
