// The dialog service: Qt's own dialogs, and the script tests install.
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/gui/colour_picker.h"

namespace gui {
namespace {

QtDialogService& RealService() {
    static QtDialogService service;
    return service;
}

// Null means the real service. The pointer is not owned, so whoever installs a service has to take
// it out before destroying it.
DialogService* g_service = nullptr;

// "确定" and "取消" at the foot of a dialog.
void AddOkCancel(QDialog& dlg, QBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
}

// An open modal dialog comes first, so a box raised from inside it sits on top of it and not on
// the window it blocks. With no active window the result is null and the dialog has no parent.
QWidget* Owner() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

// Qt's save dialog accepts a name in a folder that does not exist; this one keeps the user in
// the dialog then, and says why, as a save dialog that requires an existing folder does.
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Qt calls this when the user confirms. Returning without the base call leaves the dialog
    // open; the base call goes on to Qt's own checks, the overwrite question among them.
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.first());
            // An existing folder passes, since the base class handles that by opening it. For
            // "/data/none/a.jpg" the parent "/data/none" is tested, and the name is refused when
            // that is missing.
            if (!chosen.isDir() && !chosen.dir().exists()) {
                RealService().MessageBox(
                    QStringLiteral("文件夹不存在：\n%1\n请选择一个已有的文件夹。")
                        .arg(chosen.absolutePath()),
                    windowTitle(), Buttons::Ok, Icon::Warning);
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

DialogService& Dialogs() { return g_service ? *g_service : RealService(); }

void InstallDialogService(DialogService* service) { g_service = service; }

// Parts are taken in pairs: "Images|*.jpg;*.png|All|*.*" splits into four and becomes "Images
// (*.jpg *.png);;All (*.*)". An empty filter gives an empty string.
QString QtFilterOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Testing i + 1 skips a last label that has no patterns, such as the empty part after a
    // closing '|': "A|*.a|" has three parts and gives one entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // simplified() reduces the gap left by "*.a; *.b" to one space. Both values go into one
        // arg() call, so a "%2" inside a label stays as text.
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    if (entries.isEmpty() && !filter.isEmpty()) entries << filter;
    return entries.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& path, const QString& defaultExtension) {
    if (path.isEmpty() || defaultExtension.isEmpty()) return path;
    // The dot is looked for in the file name alone, so "/a.b/photo" with "jpg" becomes
    // "/a.b/photo.jpg". A dot anywhere in the name counts: "shot.v2" and ".photo" stay as they
    // are.
    const QString name = QFileInfo(path).fileName();
    if (name.contains(QLatin1Char('.'))) return path;
    QString ext = defaultExtension;
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    return path + ext;
}

Reply QtDialogService::MessageBox(const QString& text, const QString& caption, Buttons buttons,
                                  Icon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(caption);
    QString shown = text;
    // The pair goes first; replacing a single "\r" first would turn "\r\n" into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Qt would otherwise guess from the content whether it is rich text, and a message holding
    // tags would lose them from view.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    switch (icon) {
    case Icon::Info:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if (buttons == Buttons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Esc and closing the box count as No, while Enter on the default button gives Yes.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? Reply::Yes : Reply::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Reply::Ok;
}

std::optional<QString> QtDialogService::GetOpenFileName(const QString& title, const QString& filter,
                                                        const OpenOptions& options) {
    QFileDialog dlg(Owner(), title, options.initialFolder);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);  // the label alone, as the program words it
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!filter.isEmpty()) dlg.setNameFilter(QtFilterOf(filter));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtDialogService::GetSaveFileName(const QString& title, const QString& filter,
                                                        const SaveOptions& options) {
    SaveFileDialog dlg(Owner(), title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);  // the label alone, as the program words it
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!filter.isEmpty()) dlg.setNameFilter(QtFilterOf(filter));
    QString suffix = options.defaultExtension;
    // The options give the extension with its dot, Qt's suffix goes without: ".jpg" becomes "jpg".
    // Telling Qt lets it test the completed name for an existing file.
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    if (!options.initialPath.isEmpty()) {
        const QFileInfo info(options.initialPath);
        if (info.dir().exists()) dlg.setDirectory(info.dir());
        dlg.selectFile(info.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    // A name Qt has completed holds a dot and passes unchanged, so "a" ends as "a.jpg" and not
    // "a.jpg.jpg".
    return WithDefaultExtension(dlg.selectedFiles().first(), options.defaultExtension);
}

std::optional<QString> QtDialogService::BrowseForFolder(const QString& title,
                                                        const QString& initialFolder) {
    const QString dir = QFileDialog::getExistingDirectory(
        Owner(), title, initialFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
}

std::optional<QColor> QtDialogService::ChooseColour(const QColor& initial) {
    const QColor c =
        QColorDialog::getColor(initial, Owner(), QString(), QColorDialog::DontUseNativeDialog);
    // Cancel comes back as an invalid colour. The result is rebuilt from the three channels, so it
    // is opaque RGB whatever alpha or colour model the dialog returned.
    if (!c.isValid()) return std::nullopt;
    return QColor(c.red(), c.green(), c.blue());
}

std::optional<FontChoice> QtDialogService::ChooseFont(const FontChoice& initial) {
    // Qt's font dialog with a colour drop-down underneath.
    QDialog dlg(Owner());
    dlg.setWindowTitle(QStringLiteral("字体"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* fonts = new QFontDialog(&dlg);
    // QFontDialog is a top-level window by default; the plain widget flag makes it part of this
    // layout. Its own buttons are off because AddOkCancel supplies the pair that ends dlg.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A layout face such as "宋体" is offered as the installed font that stands for it.
    QString face = initial.face;
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(face)) {
        // Qt keeps substitutes in lower case; the dialog lists the installed spelling.
        const QString stand = QFont::substitute(face);
        for (const QString& family : installed) {
            if (family.compare(stand, Qt::CaseInsensitive) == 0) face = family;
        }
    }
    QFont f(face);
    f.setPointSize(initial.pointSize > 0 ? initial.pointSize : 9);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    f.setUnderline(initial.underline);
    f.setStrikeOut(initial.strikeOut);
    fonts->setCurrentFont(f);
    layout->addWidget(fonts);
    auto* row = new QWidget(&dlg);
    auto* label = new QLabel(QStringLiteral("颜色:"), row);
    auto* colour = new ColourPicker(row);
    colour->SetColour(initial.colour);
    label->setGeometry(0, 4, 40, 20);
    colour->setGeometry(44, 2, 80, 22);
    // The row has no layout, so Qt cannot work out its height from the children; they reach down
    // to 4 + 20 = 24 and 2 + 22 = 24, and 26 leaves room for both.
    row->setMinimumHeight(26);
    layout->addWidget(row);
    AddOkCancel(dlg, layout);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = fonts->currentFont();
    FontChoice out;
    out.face = chosen.family();
    // pointSize() is -1 for a font sized in pixels; the caller's size is kept then.
    out.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
    out.bold = chosen.bold();
    out.italic = chosen.italic();
    out.underline = chosen.underline();
    out.strikeOut = chosen.strikeOut();
    out.colour = colour->Colour();
    return out;
}

void QtDialogService::ShowDeviceControls(const QString& title,
                                         const std::vector<ControlSetting>& controls,
                                         const ControlApply& apply) {
    QDialog dlg(Owner());
    dlg.setWindowTitle(title);
    auto* grid = new QGridLayout(&dlg);
    // The loop index is both the grid row and the index handed to apply, so it has to follow the
    // order of controls.
    for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
        const ControlSetting& c = controls[i];
        if (c.toggle) {
            auto* box = new QCheckBox(c.name, &dlg);
            // The box is set before the signal is connected, so showing the present state does not
            // call apply. After that, on and off are sent as 1 and 0.
            box->setChecked(c.value != 0);
            QObject::connect(box, &QCheckBox::toggled,
                             [apply, i](bool on) { apply(i, on ? 1 : 0); });
            grid->addWidget(box, i, 0, 1, 3);
            continue;
        }
        auto* label = new QLabel(c.name, &dlg);
        auto* slider = new QSlider(Qt::Horizontal, &dlg);
        auto* number = new QLabel(QString::number(c.value), &dlg);
        // The range must come before the value: a new slider runs from 0 to 99, so setting 120
        // first would cut it to 99.
        slider->setRange(c.minimum, c.maximum);
        // A step of zero or less becomes 1; a page moves ten steps, so step 5 pages by 50.
        slider->setSingleStep(std::max(1, c.step));
        slider->setPageStep(std::max(1, c.step) * 10);
        slider->setValue(c.value);
        slider->setMinimumWidth(220);
        number->setMinimumWidth(48);
        // Connected after setValue, so opening the dialog sends nothing through apply. The lambda
        // holds its own copy of apply and a pointer to number, which is a child of dlg.
        QObject::connect(slider, &QSlider::valueChanged, [apply, i, number](int v) {
            number->setText(QString::number(v));
            apply(i, v);
        });
        grid->addWidget(label, i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(number, i, 2);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // The close button has the reject role, hence this signal. Closing undoes nothing, since
    // changes were applied as they were made.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    grid->addWidget(buttons, static_cast<int>(controls.size()), 0, 1, 3);
    dlg.exec();
}

std::optional<int> QtDialogService::ChooseFromList(const QString& title, const QStringList& items,
                                                   int current) {
    QDialog dlg(Owner());
    dlg.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->addItems(items);
    if (current >= 0 && current < items.size()) list->setCurrentRow(current);
    list->setMinimumSize(280, 200);
    layout->addWidget(list);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    AddOkCancel(dlg, layout);
    // The row is -1 when the list is empty, so OK there counts as cancelled.
    if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

// Remembers the service it replaces, so scripts can be nested as long as they end in reverse
// order.
DialogScript::DialogScript() : previous_(g_service) { g_service = this; }

DialogScript::~DialogScript() {
    // If something else has been installed since, it stays in place.
    if (g_service == this) g_service = previous_;
}

// The fallback parameter doubles as the result: a queued answer overwrites it and is used up. The
// dialog is recorded either way, before the caller gets the answer.
template <class T>
T DialogScript::Next(std::deque<T>& answers, ShownDialog shown, T unscripted) {
    if (answers.empty()) {
        shown.unscripted = true;
    } else {
        unscripted = std::move(answers.front());
        answers.pop_front();
    }
    shown_.push_back(std::move(shown));
    return unscripted;
}

Reply DialogScript::MessageBox(const QString& text, const QString& caption, Buttons buttons,
                               Icon icon) {
    ShownDialog s;
    s.kind = DialogKind::MessageBox;
    s.caption = caption;
    s.text = text;
    s.buttons = buttons;
    s.icon = icon;
    return Next(replies_, std::move(s), buttons == Buttons::YesNo ? Reply::No : Reply::Ok);
}

std::optional<QString> DialogScript::GetOpenFileName(const QString& title, const QString& filter,
                                                     const OpenOptions& options) {
    ShownDialog s;
    s.kind = DialogKind::Open;
    s.caption = title;
    s.text = filter;
    s.open = options;
    // The filter is recorded in the program's '|' form, not Qt's. Open, save and folder dialogs
    // take from the same queue, so paths have to be scripted in the order the dialogs appear.
    return Next(paths_, std::move(s), std::optional<QString>());
}

std::optional<QString> DialogScript::GetSaveFileName(const QString& title, const QString& filter,
                                                     const SaveOptions& options) {
    ShownDialog s;
    s.kind = DialogKind::Save;
    s.caption = title;
    s.text = filter;
    s.save = options;
    std::optional<QString> path = Next(paths_, std::move(s), std::optional<QString>());
    // Completed as the real dialog would do it: a scripted "/tmp/a" with ".jpg" returns
    // "/tmp/a.jpg". The folder is not checked.
    if (path) *path = WithDefaultExtension(*path, options.defaultExtension);
    return path;
}

std::optional<QString> DialogScript::BrowseForFolder(const QString& title,
                                                     const QString& initialFolder) {
    ShownDialog s;
    s.kind = DialogKind::Folder;
    s.caption = title;
    s.initialFolder = initialFolder;
    return Next(paths_, std::move(s), std::optional<QString>());
}

std::optional<QColor> DialogScript::ChooseColour(const QColor& initial) {
    ShownDialog s;
    s.kind = DialogKind::Colour;
    s.initialColour = initial;
    return Next(colours_, std::move(s), std::optional<QColor>());
}

std::optional<FontChoice> DialogScript::ChooseFont(const FontChoice& initial) {
    ShownDialog s;
    s.kind = DialogKind::Font;
    s.initialFont = initial;
    return Next(fonts_, std::move(s), std::optional<FontChoice>());
}

void DialogScript::ShowDeviceControls(const QString& title,
                                      const std::vector<ControlSetting>& controls,
                                      const ControlApply& apply) {
    ShownDialog s;
    s.kind = DialogKind::DeviceControls;
    s.caption = title;
    s.controls = controls;
    const std::vector<std::pair<int, int>> changes =
        Next(controlChanges_, std::move(s), std::vector<std::pair<int, int>>());
    // Calls are made in scripted order before this returns, with indexes and values passed on as
    // scripted, not compared with controls.
    for (const auto& [index, value] : changes) apply(index, value);
}

std::optional<int> DialogScript::ChooseFromList(const QString& title, const QStringList& items,
                                                int current) {
    ShownDialog s;
    s.kind = DialogKind::List;
    s.caption = title;
    s.items = items;
    s.current = current;
    return Next(listChoices_, std::move(s), std::optional<int>());
}

}  // namespace gui
