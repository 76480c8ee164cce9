// The text tool: lines typed into TextInputBox are drawn on DisplayPanel in the text font and
// colour with a transparent background, and committed into the picture.
#include "workspace/text_tool.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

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

// The width at which the box shows all of its line: the line and the cursor after it. A
// character width times the GBK bytes (and two to spare) holds that in a font whose letters
// are half as wide as its Chinese characters, as the layout's font; in another font it may
// not, and the first letters would scroll out of sight while typing.
int64_t LineWidthInBox(const gui::EditBox* box) {
    const QFontMetrics fm(box->font());
    const QString& text = box->text();
    // The ink of a slanted last letter may reach past the advance.
    const int64_t ink = int64_t(fm.boundingRect(text).right()) + 1;
    return std::max<int64_t>(fm.horizontalAdvance(text), ink) + 1;
}

// The top-left corner of the ink on a white picture.
QPoint InkCorner(const QImage& img) {
    int left = img.width(), top = img.height();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            left = std::min(left, x);
            top = std::min(top, y);
        }
    }
    return {left, top};
}

// How far right of and below its contents' corner a borderless line edit with no text
// margins draws its line in this font, against a drawing panel's text written at (0, 0).
// Found by drawing both, not from the line edit's workings: they differ between Qt versions
// (inner margins, and whether the line moves right by the font's largest overhang).
QPoint LineEditInset(const QFont& font) {
    const QString probe = QStringLiteral("W测");
    QLineEdit edit;
    edit.setFrame(false);
    edit.setFont(font);
    edit.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Written away from the edges: ink may reach left of and above where a line is written.
    const QPoint at(20, 20);
    edit.setTextMargins(at.x(), at.y(), -gui::kMaxCoordinate, 0);
    QPalette pal = edit.palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    edit.setPalette(pal);
    edit.setText(probe);
    edit.resize(240, 120);
    QImage shown(edit.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    edit.render(&shown);
    gui::DrawingPanel panel;
    panel.setFont(font);
    panel.SetClientSize(240, 120);
    panel.setTextColour(Qt::black);
    panel.TextOut(at.x(), at.y(), probe);
    const QPoint inBox = InkCorner(shown) - at;
    const QPoint written = InkCorner(std::as_const(panel).Bitmap()) - at;
    return inBox - written;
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

void MatchTextBoxToDisplay() {
    MainWindowUi& ui = Main();
    gui::EditBox* box = ui.文字输入编辑框;
    // The box shows its line as it will be written: the same font drawn the same way (the
    // panel's drawing font, hinting included), with its top-left corner where the line lands,
    // kTextTop below the box's top and at its left edge.
    box->setFont(ui.显图画板->DrawingFont());
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // No right edge of its own for the line (the box's edge cuts what it shows): the line
    // never scrolls sideways, so its first letters stay where they will be written.
    const QPoint inset = LineEditInset(box->font());
    box->setTextMargins(-inset.x(), kTextTop - inset.y(), -gui::kMaxCoordinate, 0);
    // The text tool has no length limit (a line edit cuts at 32,767 characters by itself).
    box->setMaxLength(std::numeric_limits<int>::max());
    // Tall enough for the whole line, as high a margin below it as above it.
    const int needed = QFontMetrics(box->font()).height() + 2 * kTextTop;
    if (gui::Height(box) < needed) gui::SetHeight(box, needed);
}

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
    const int64_t byRule = int64_t(EditTools.charWidth) * (bytes + 2);
    // (A line too long for any box is not measured.)
    const int64_t width =
        byRule >= gui::kMaxCoordinate ? byRule : std::max(byRule, LineWidthInBox(box));
    gui::SetWidth(box, Saturated(width));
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
    MatchTextBoxToDisplay();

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
