// The text tool: lines typed into TextInputBox are drawn on DisplayPanel in the text font and
// colour with a transparent background, and committed into the picture.
#include "workspace/text_tool.h"

#include <QFont>
#include <algorithm>
#include <cstdint>

#include "platform/gui/colour_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing_panel.h"
#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"
#include "platform/text/text.h"
#include "workspace/edit_tool_window.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"
#include "workspace/tool_colours.h"
#include "workspace/tool_pointers.h"
#include "workspace/view_pointer.h"

namespace {

constexpr int kEnterKey = 13;
constexpr int kTextTop = 3;  // the text is drawn this far below the box's top

// Styles and colour of the last confirmed font dialog; face and size are preset each time.
gui::FontChoice g_lastFont;

int Saturated(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, gui::kMinCoordinate, gui::kMaxCoordinate));
}

// A font of that face and size in points as the screen shows it at 96 pixels per inch.
QFont TextFont(const gui::FontChoice& choice) {
    const int points = std::clamp(choice.pointSize, 1, 1638);
    QFont f = gui::LayoutFont(choice.face, (points * 96 + 36) / 72, choice.bold);
    f.setItalic(choice.italic);
    f.setUnderline(choice.underline);
    f.setStrikeOut(choice.strikeOut);
    return f;
}

}  // namespace

void WriteTextBoxOnDisplay() {
    MainWindowUi& ui = Main();
    gui::EditBox* box = ui.文字输入编辑框;
    gui::DrawingPanel* display = ui.显图画板;
    display->setTransparentText(true);
    display->TextOut(gui::Left(box), Saturated(int64_t(gui::Top(box)) + kTextTop), box->text());
}

void CommitPendingText() {
    gui::EditBox* box = Main().文字输入编辑框;
    box->hide();
    if (box->text().isEmpty()) return;
    WriteTextBoxOnDisplay();
    box->SetTextFromCode(QString());
    CommitDisplayToPicture();
}

void OnTextInputBoxChanged() {
    gui::EditBox* box = Main().文字输入编辑框;
    const int64_t bytes = static_cast<int64_t>(GbkLength(box->text().toStdString()));
    gui::SetWidth(box, Saturated(int64_t(EditTools.charWidth) * (bytes + 2)));
}

void OnTextInputBoxKeyDown(int key, int) {
    if (key != kEnterKey) return;
    gui::EditBox* box = Main().文字输入编辑框;
    WriteTextBoxOnDisplay();
    CommitDisplayToPicture();
    box->SetTextFromCode(QString());
    gui::SetTop(box, Saturated(int64_t(gui::Top(box)) + gui::Height(box)));
}

void OnTextCheckRightDown() {
    if (EditTools.penOn == 1) RefreshViewPanel();
    if (EditTools.textOn == 1) CommitPendingText();

    gui::FontChoice asked = g_lastFont;
    asked.face = QStringLiteral("宋体");
    asked.pointSize = 9;
    const std::optional<gui::FontChoice> chosen = gui::Dialogs().ChooseFont(asked);
    if (!chosen) return;
    g_lastFont = *chosen;

    MainWindowUi& ui = Main();
    const QFont font = TextFont(*chosen);
    ui.显图画板->setFont(font);
    ui.文字输入编辑框->setFont(font);

    Tools().颜色选择器1->SetColour(chosen->colour);
    SpreadToolColour(chosen->colour);

    const QSize a = ui.显图画板->TextExtent(QStringLiteral("a"));
    EditTools.charWidth = a.width();
    EditTools.lineHeight = a.height();
    gui::SetHeight(ui.文字输入编辑框, Saturated(int64_t(EditTools.lineHeight) + 6));
    gui::SetWidth(ui.文字输入编辑框, EditTools.charWidth);

    EditToolWindowUi& tools = Tools();
    EditTools.penOn = 0;
    tools.画笔选择框->setChecked(false);
    EditTools.eyedropperOn = 0;
    tools.吸管选择框->setChecked(false);
    EditTools.textOn = 1;
    tools.文字选择框->setChecked(true);
    SetViewPointer(ToolPointer::IBeam);
    gui::Focus(ui.可视画板);
}
