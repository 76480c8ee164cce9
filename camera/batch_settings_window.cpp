/*
 * Runs the modal window that edits BatchSettings. LoadBatchSettingsWindow creates the form, Build
 * lays it out and attaches the handlers, and the created handler copies the record into the
 * controls. Format, naming mode and shutter sound go back into the record as soon as they are
 * chosen, whereas folder, prefix and the keep flag wait for OK. OK checks the input first, then
 * fills the record, and only then has the settings file written from it.
 */
#include "camera/batch_settings_window.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include "camera/batch_calls.h"
#include "camera/batch_settings_file.h"
#include "camera/excel_calls.h"
#include "camera/records.h"
#include "platform/files/files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/events.h"
#include "platform/gui/fonts.h"
#include "workspace/workspace_calls.h"

namespace {

BatchSettingsWindowUi g_ui;
// Doubles as the open flag. It is set before the form loads, so the window already counts as open
// during Build, and the destroyed handler clears it. The control pointers in g_ui are not reset
// then, so they may be used only while this is non-null.
gui::FormWindow* g_window = nullptr;

constexpr const char* kFullWidthBlank = "\xE3\x80\x80";  // "　"

// Blanks at both ends (ASCII and full-width) removed.
std::string TrimBlanks(std::string text) {
    const std::string_view fw(kFullWidthBlank);
    // Each pass takes one blank of either kind, so mixed runs go too: a space, a full-width blank
    // and "A B" end as "A B" after two passes. Blanks inside the text stay.
    for (;;) {
        if (!text.empty() && text.front() == ' ') {
            text.erase(0, 1);
        } else if (std::string_view(text).starts_with(fw)) {
            text.erase(0, fw.size());
        } else {
            break;
        }
    }
    for (;;) {
        if (!text.empty() && text.back() == ' ') {
            text.pop_back();
        } else if (std::string_view(text).ends_with(fw)) {
            text.resize(text.size() - fw.size());
        } else {
            break;
        }
    }
    return text;
}

// Every blank (ASCII and full-width) removed.
std::string WithoutBlanks(const std::string& text) {
    std::string out;
    const std::string_view fw(kFullWidthBlank);
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (std::string_view(text).substr(i).starts_with(fw)) {
            i += fw.size();
        } else {
            // Copying byte by byte keeps other characters whole: in UTF-8 the three-byte blank can
            // only match at the start of a character, never in the middle of one.
            out.push_back(text[i++]);
        }
    }
    return out;
}

void Remind(const char* text) {
    gui::Dialogs().MessageBox(QString::fromUtf8(text), QStringLiteral("提醒："), gui::Buttons::Ok,
                              gui::Icon::Info);
}

// Mode 2's combo takes a typed prefix; the others are plain lists.
void SetNamingComboEditable(bool editable) {
    QComboBox* combo = g_ui.图片命名方式组合框;
    if (combo->isEditable() == editable) return;
    combo->setEditable(editable);
    if (editable) {
        // By default Qt adds the typed text to the list on Enter. The item index is used as the
        // naming mode, so an added prefix would become a mode that does not exist.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Without this, Qt's built-in completer would complete a typed prefix to one of the mode
        // labels.
        combo->setCompleter(nullptr);
        combo->lineEdit()->setFont(combo->font());
    }
}

std::string PrefixText() {
    QComboBox* combo = g_ui.图片命名方式组合框;
    // When the combo is not editable, its current text is a mode label and not a prefix, so
    // nothing is returned.
    return combo->isEditable() ? combo->currentText().toStdString() : std::string();
}

void Build(gui::FormWindow* w) {
    g_ui.setupUi(w);
    g_ui.window = w;
    w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    const QFont song = gui::LayoutFont(QStringLiteral("宋体"), 14);
    for (QWidget* c : {static_cast<QWidget*>(g_ui.图片保存目录编辑框),
                       static_cast<QWidget*>(g_ui.图片保存格式组合框),
                       static_cast<QWidget*>(g_ui.图片命名方式组合框),
                       static_cast<QWidget*>(g_ui.发快门声选择框),
                       static_cast<QWidget*>(g_ui.保存以上设置选择框)}) {
        c->setFont(song);
    }
    // Done before the handlers are attached below, so these starting choices cannot overwrite
    // BatchSettings.
    g_ui.图片命名方式组合框->setCurrentIndex(0);
    g_ui.图片保存格式组合框->setCurrentIndex(0);
    w->setFixedSize(474, 253);
    w->CentreOnScreen();

    // The wiring table.
    w->SetCreatedHandler(OnBatchSettingsWindowCreated);
    w->SetDestroyedHandler([] { g_window = nullptr; });
    gui::OnClicked(g_ui.浏览按钮, OnBrowseButtonClick);
    gui::OnActivated(g_ui.图片保存格式组合框, [](int) { OnSaveFormatComboChanged(); });
    gui::OnActivated(g_ui.图片命名方式组合框, [](int) { OnNamingModeComboChanged(); });
    gui::OnClicked(g_ui.发快门声选择框, OnShutterSoundCheckToggled);
    gui::OnClicked(g_ui.确定速拍设置按钮, OnBatchSettingsOkButtonClick);
}

}  // namespace

BatchSettingsWindowUi& BatchSettingsUi() { return g_ui; }

bool BatchSettingsWindowOpen() { return g_window != nullptr; }

void LoadBatchSettingsWindow() {
    if (g_window) {
        g_window->raise();
        g_window->activateWindow();
        return;
    }
    auto* w = new gui::FormWindow;
    g_window = w;
    w->LoadHidden([](gui::FormWindow* self) { Build(self); });
    w->ShowModal();
}

void OnBatchSettingsWindowCreated() {
    g_ui.图片保存目录编辑框->setText(QString::fromStdString(BatchSettings.saveDir));
    switch (BatchSettings.namingMode) {
    case 0:
    case 1:
    case 3:
    case 4:
        SetNamingComboEditable(false);
        g_ui.图片命名方式组合框->setCurrentIndex(BatchSettings.namingMode);
        break;
    case 2:
        SetNamingComboEditable(true);
        g_ui.图片命名方式组合框->setCurrentIndex(2);
        // Has to follow setCurrentIndex, which puts the label of item 2 into the edit field and
        // would overwrite the prefix.
        g_ui.图片命名方式组合框->setEditText(QString::fromStdString(BatchSettings.customPrefix));
        break;
    default:
        break;
    }
    const std::string& f = BatchSettings.format;
    // The indexes must match the switch in OnSaveFormatComboChanged: 0 is ".JPG", 1 is ".BMP" and
    // 2 is ".GIF".
    g_ui.图片保存格式组合框->setCurrentIndex(f == ".BMP" ? 1 : f == ".GIF" ? 2 : 0);
    g_ui.发快门声选择框->setChecked(BatchSettings.shutterSound == 1);
    g_ui.保存以上设置选择框->setChecked(BatchSettings.keepSettings == 1);
    g_ui.图片保存目录编辑框->setFocus();
}

std::string BrowseForFolder(QWidget* owner, const QString& title) {
    (void)owner;  // the dialog service owns its dialogs by the active window
    const std::optional<QString> chosen = gui::Dialogs().BrowseForFolder(title, QString());
    return chosen ? chosen->toStdString() : std::string();
}

void OnBrowseButtonClick() {
    const std::string folder =
        BrowseForFolder(g_ui.window, QStringLiteral("请选择或者新建一个文件夹"));
    g_ui.图片保存目录编辑框->setText(QString::fromStdString(folder));
}

void OnSaveFormatComboChanged() {
    switch (g_ui.图片保存格式组合框->currentIndex()) {
    case 1:
        BatchSettings.format = ".BMP";
        break;
    case 2:
        BatchSettings.format = ".GIF";
        break;
    default:
        BatchSettings.format = ".JPG";
        break;
    }
}

void OnNamingModeComboChanged() {
    const int item = g_ui.图片命名方式组合框->currentIndex();
    if (item < 0) return;
    if (item == 2) {
        SetNamingComboEditable(true);
        BatchSettings.namingMode = 2;
        // The edit field holds the label of the chosen item at this point; left there, it would be
        // taken as the prefix on OK.
        g_ui.图片命名方式组合框->setEditText(QString());
        g_ui.图片命名方式组合框->setFocus();
    } else {
        SetNamingComboEditable(false);
        g_ui.图片命名方式组合框->setCurrentIndex(item);
        BatchSettings.namingMode = item;
    }
    if (BatchSettings.namingMode != 4 && ExcelNaming.windowOpen == 1) CloseExcelNamingWindow();
}

void OnShutterSoundCheckToggled() {
    BatchSettings.shutterSound = g_ui.发快门声选择框->isChecked() ? 1 : 0;
}

void OnBatchSettingsOkButtonClick() {
    const std::string folderText = g_ui.图片保存目录编辑框->text().toStdString();
    // Both checks come before the first store below, so a refused OK leaves the window open with
    // the record and the file as they were.
    if (folderText.empty() || !FolderExists(folderText)) {
        Remind("请设置正确的图片保存目录。");
        return;
    }
    // A prefix made only of blanks counts as empty here, but the stored one loses just its outer
    // blanks: " A B " is kept as "A B".
    if (BatchSettings.namingMode == 2 && WithoutBlanks(PrefixText()).empty()) {
        Remind("自定义命名不能为空。");
        g_ui.图片命名方式组合框->setFocus();
        return;
    }
    // One trailing separator goes; the root folder stays "/".
    std::string folder = folderText;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    BatchSettings.saveDir = folder;
    // Modes other than 2 clear the prefix, so one from an earlier choice does not linger in the
    // record or the file.
    BatchSettings.customPrefix =
        BatchSettings.namingMode == 2 ? TrimBlanks(PrefixText()) : std::string();

    const bool keep = g_ui.保存以上设置选择框->isChecked();
    BatchSettings.keepSettings = keep ? 1 : 0;
    const OutputSizeTexts boxes = CurrentOutputSizeTexts();
    // Comes after the stores above because the folder, format, mode and prefix are written from
    // BatchSettings, not passed in.
    WriteBatchSettingsOnOk(keep, g_ui.发快门声选择框->isChecked(), boxes.width, boxes.height,
                           boxes.jpgKb);

    if (BatchSettings.namingMode == 4) LoadExcelNamingWindow();
    g_ui.window->CloseFromCode();
}

void OnBatchSettingsButtonClick() { LoadBatchSettingsWindow(); }
