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
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/colour_picker.h"

namespace gui {
namespace {

QtDialogService& RealService() {
    static QtDialogService service;
    return service;
}

DialogService* g_service = nullptr;

QWidget* Owner() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

}  // namespace

DialogService& Dialogs() { return g_service ? *g_service : RealService(); }

void InstallDialogService(DialogService* service) { g_service = service; }

QString QtFilterOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    if (entries.isEmpty() && !filter.isEmpty()) entries << filter;
    return entries.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& path, const QString& defaultExtension) {
    if (path.isEmpty() || defaultExtension.isEmpty()) return path;
    const QString name = QFileInfo(path).fileName();
    if (name.contains(QLatin1Char('.'))) return path;
    QString ext = defaultExtension;
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    return path + ext;
}

Reply QtDialogService::MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(caption);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    switch (icon) {
    case Icon::Info: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (buttons == Buttons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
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
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!filter.isEmpty()) dlg.setNameFilter(QtFilterOf(filter));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtDialogService::GetSaveFileName(const QString& title, const QString& filter,
                                                        const SaveOptions& options) {
    QFileDialog dlg(Owner(), title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!filter.isEmpty()) dlg.setNameFilter(QtFilterOf(filter));
    QString suffix = options.defaultExtension;
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    if (!options.initialPath.isEmpty()) {
        const QFileInfo info(options.initialPath);
        if (info.dir().exists()) dlg.setDirectory(info.dir());
        dlg.selectFile(info.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return WithDefaultExtension(dlg.selectedFiles().first(), options.defaultExtension);
}

std::optional<QString> QtDialogService::BrowseForFolder(const QString& title, const QString& initialFolder) {
    const QString dir = QFileDialog::getExistingDirectory(
        Owner(), title, initialFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
}

std::optional<QColor> QtDialogService::ChooseColour(const QColor& initial) {
    const QColor c = QColorDialog::getColor(initial, Owner(), QString(), QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return std::nullopt;
    return QColor(c.red(), c.green(), c.blue());
}

std::optional<FontChoice> QtDialogService::ChooseFont(const FontChoice& initial) {
    // Qt's font dialog with a colour drop-down underneath.
    QDialog dlg(Owner());
    dlg.setWindowTitle(QStringLiteral("字体"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* fonts = new QFontDialog(&dlg);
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
    row->setMinimumHeight(26);
    layout->addWidget(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = fonts->currentFont();
    FontChoice out;
    out.face = chosen.family();
    out.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
    out.bold = chosen.bold();
    out.italic = chosen.italic();
    out.underline = chosen.underline();
    out.strikeOut = chosen.strikeOut();
    out.colour = colour->Colour();
    return out;
}

DialogScript::DialogScript() : previous_(g_service) { g_service = this; }

DialogScript::~DialogScript() {
    if (g_service == this) g_service = previous_;
}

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

Reply DialogScript::MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon) {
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
    if (path) *path = WithDefaultExtension(*path, options.defaultExtension);
    return path;
}

std::optional<QString> DialogScript::BrowseForFolder(const QString& title, const QString& initialFolder) {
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

}  // namespace gui
