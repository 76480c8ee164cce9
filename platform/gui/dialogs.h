// The one service for message boxes and the common dialogs (open, save, folder, colour, font).
//
// The program calls gui::Dialogs(); the real service uses Qt's own (non-native) dialogs. Tests
// install a DialogScript (a queue of answers) that records what was shown:
//
//   gui::DialogScript script;                 // installed while it lives
//   script.Answer(gui::Reply::Yes);           // next message box
//   script.Path("/tmp/a.jpg");                // next open/save/folder dialog
//   ... run the code ...
//   EXPECT_EQ(script.Shown().at(0).caption, "提示");
//
// An unscripted message box answers Ok (OK box) or No (Yes/No box) and an unscripted dialog is
// cancelled; both are recorded with unscripted = true.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace gui {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Info, Warning, Question, Error };
enum class Reply { Ok, Yes, No };

struct SaveOptions {
    QString defaultExtension;  // e.g. ".jpg": added when the name has no extension
    bool overwritePrompt = true;
    QString initialPath;  // the initial file name (with its folder), may be empty
};

struct OpenOptions {
    QString initialFolder;  // empty: the current folder
    bool mustExist = true;  // the file and its folder must exist
};

struct FontChoice {
    QString face;
    int pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor colour = Qt::black;
};

// One control of a camera's own settings dialog: a slider over a range, or a check box.
struct ControlSetting {
    QString name;
    bool toggle = false;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int value = 0;
    int defaultValue = 0;
};
// Called with the control's index and its new value on every change the user makes.
using ControlApply = std::function<void(int index, int value)>;

class DialogService {
public:
    virtual ~DialogService() = default;
    // "\r\n" and "\n" in the text break the line.
    virtual Reply MessageBox(const QString& text, const QString& caption, Buttons buttons,
                             Icon icon) = 0;
    // filter: "label|*.a;*.b" (pairs of label and patterns, separated by '|').
    virtual std::optional<QString> GetOpenFileName(const QString& title, const QString& filter,
                                                   const OpenOptions& options) = 0;
    virtual std::optional<QString> GetSaveFileName(const QString& title, const QString& filter,
                                                   const SaveOptions& options) = 0;
    virtual std::optional<QString> BrowseForFolder(const QString& title,
                                                   const QString& initialFolder) = 0;
    virtual std::optional<QColor> ChooseColour(const QColor& initial) = 0;
    virtual std::optional<FontChoice> ChooseFont(const FontChoice& initial) = 0;
    // A camera's settings dialog, modal: every change takes effect at once through apply.
    virtual void ShowDeviceControls(const QString& title,
                                    const std::vector<ControlSetting>& controls,
                                    const ControlApply& apply) {}
    // A modal list to choose one entry from (a camera's video formats); the index chosen, or
    // nothing when cancelled.
    virtual std::optional<int> ChooseFromList(const QString& title, const QStringList& items,
                                              int current) {
        return std::nullopt;
    }
};

// The service in use: the installed script, or the real dialogs.
DialogService& Dialogs();
// Installs a service (nullptr: back to the real dialogs). The caller keeps ownership.
void InstallDialogService(DialogService* service);

// The real dialogs on Qt's widgets.
class QtDialogService : public DialogService {
public:
    Reply MessageBox(const QString& text, const QString& caption, Buttons buttons,
                     Icon icon) override;
    std::optional<QString> GetOpenFileName(const QString& title, const QString& filter,
                                           const OpenOptions& options) override;
    std::optional<QString> GetSaveFileName(const QString& title, const QString& filter,
                                           const SaveOptions& options) override;
    std::optional<QString> BrowseForFolder(const QString& title,
                                           const QString& initialFolder) override;
    std::optional<QColor> ChooseColour(const QColor& initial) override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    void ShowDeviceControls(const QString& title, const std::vector<ControlSetting>& controls,
                            const ControlApply& apply) override;
    std::optional<int> ChooseFromList(const QString& title, const QStringList& items,
                                      int current) override;
};

// Qt's filter text for a "label|*.a;*.b" filter: "label (*.a *.b)", entries joined by ";;".
// The file dialogs show only the label (which may list the patterns itself), as the program
// words it; the save dialog keeps the user in it while the chosen folder does not exist.
QString QtFilterOf(const QString& filter);
// A save name with the default extension added when it has none.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension);

enum class DialogKind { MessageBox, Open, Save, Folder, Colour, Font, DeviceControls, List };

struct ShownDialog {
    DialogKind kind = DialogKind::MessageBox;
    QString caption;  // caption of a message box, title of a dialog
    QString text;     // message text; the filter of a file dialog
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    SaveOptions save;                      // save dialogs
    OpenOptions open;                      // open dialogs
    QString initialFolder;                 // folder dialogs
    QColor initialColour;                  // colour dialogs
    FontChoice initialFont;                // font dialogs
    std::vector<ControlSetting> controls;  // device-controls dialogs, as shown
    QStringList items;                     // list dialogs
    int current = -1;                      // list dialogs: the entry selected when shown
    bool unscripted = false;
};

class DialogScript : public DialogService {
public:
    DialogScript();            // installs itself
    ~DialogScript() override;  // puts the previous service back

    void Answer(Reply reply) { replies_.push_back(reply); }
    void Path(std::optional<QString> path) { paths_.push_back(std::move(path)); }
    void Cancel() { paths_.push_back(std::nullopt); }
    void Colour(std::optional<QColor> c) { colours_.push_back(c); }
    void Font(std::optional<FontChoice> f) { fonts_.push_back(std::move(f)); }
    // The changes the user makes in the next device-controls dialog: (index, value) in order.
    void ControlChanges(std::vector<std::pair<int, int>> changes) {
        controlChanges_.push_back(std::move(changes));
    }
    // The next list dialog's answer (nothing: cancelled).
    void ListChoice(std::optional<int> index) { listChoices_.push_back(index); }

    const std::vector<ShownDialog>& Shown() const { return shown_; }
    const ShownDialog& Last() const { return shown_.back(); }

    Reply MessageBox(const QString& text, const QString& caption, Buttons buttons,
                     Icon icon) override;
    std::optional<QString> GetOpenFileName(const QString& title, const QString& filter,
                                           const OpenOptions& options) override;
    std::optional<QString> GetSaveFileName(const QString& title, const QString& filter,
                                           const SaveOptions& options) override;
    std::optional<QString> BrowseForFolder(const QString& title,
                                           const QString& initialFolder) override;
    std::optional<QColor> ChooseColour(const QColor& initial) override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    void ShowDeviceControls(const QString& title, const std::vector<ControlSetting>& controls,
                            const ControlApply& apply) override;
    std::optional<int> ChooseFromList(const QString& title, const QStringList& items,
                                      int current) override;

private:
    // Records the dialog and takes the next scripted answer, or `unscripted` when none is left.
    template <class T>
    T Next(std::deque<T>& answers, ShownDialog shown, T unscripted);

    DialogService* previous_ = nullptr;
    std::deque<Reply> replies_;
    std::deque<std::optional<QString>> paths_;
    std::deque<std::optional<QColor>> colours_;
    std::deque<std::optional<FontChoice>> fonts_;
    std::deque<std::vector<std::pair<int, int>>> controlChanges_;
    std::deque<std::optional<int>> listChoices_;
    std::vector<ShownDialog> shown_;
};

}  // namespace gui
