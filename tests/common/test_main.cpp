// Test entry point shared by every test executable.
//
// Listing tests (test discovery) runs before any QApplication exists, because discovery
// runs without the tests' environment (no offscreen platform). Every real run gets a
// QApplication on the offscreen platform unless the environment already chose one.
//
// No test waits on a modal dialog nobody answers: the dialog service in use outside a
// DialogScript fails the running test at once, naming the dialog, and answers as a user
// closing it would; a modal window that bypasses the service (a QMessageBox or QFileDialog
// opened directly, or one of the program's own modal windows) and is still open a few
// seconds later fails the test the same way and is closed.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "platform/gui/dialogs.h"

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// What the program's dialog service does in a test that installed no DialogScript.
class UnscriptedDialogs : public gui::DialogService {
public:
    gui::Reply MessageBox(const QString& text, const QString& caption, gui::Buttons buttons,
                          gui::Icon) override {
        Fail("message box", caption, text);
        return buttons == gui::Buttons::YesNo ? gui::Reply::No : gui::Reply::Ok;
    }
    std::optional<QString> GetOpenFileName(const QString& title, const QString& filter,
                                           const gui::OpenOptions&) override {
        Fail("open dialog", title, filter);
        return std::nullopt;
    }
    std::optional<QString> GetSaveFileName(const QString& title, const QString& filter,
                                           const gui::SaveOptions&) override {
        Fail("save dialog", title, filter);
        return std::nullopt;
    }
    std::optional<QString> BrowseForFolder(const QString& title, const QString& folder) override {
        Fail("folder dialog", title, folder);
        return std::nullopt;
    }
    std::optional<QColor> ChooseColour(const QColor&) override {
        Fail("colour dialog", QString(), QString());
        return std::nullopt;
    }
    std::optional<gui::FontChoice> ChooseFont(const gui::FontChoice&) override {
        Fail("font dialog", QString(), QString());
        return std::nullopt;
    }
    void ShowDeviceControls(const QString& title, const std::vector<gui::ControlSetting>&,
                            const gui::ControlApply&) override {
        Fail("device settings dialog", title, QString());
    }
    std::optional<int> ChooseFromList(const QString& title, const QStringList& items,
                                      int) override {
        Fail("list dialog", title, items.join(QStringLiteral(", ")));
        return std::nullopt;
    }

private:
    static void Fail(const char* kind, const QString& caption, const QString& text) {
        ADD_FAILURE() << "a " << kind << " nobody scripted (use gui::DialogScript): 「"
                      << Utf8(caption) << "」 " << Utf8(text);
    }
};

// Fails the running test when a modal window stays open this long: nobody is answering it.
constexpr int kModalPatienceMs = 5000;

class ModalWatch : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || !widget->isWindow() || !widget->isModal()) return false;
        QPointer<QWidget> watched(widget);
        QTimer::singleShot(kModalPatienceMs, widget, [watched] {
            if (!watched || !watched->isVisible() || !watched->isModal()) return;
            QString text;
            if (auto* box = qobject_cast<QMessageBox*>(watched.data())) text = box->text();
            ADD_FAILURE() << "a modal window nobody closed within " << kModalPatienceMs << " ms: 「"
                          << Utf8(watched->windowTitle()) << "」 " << Utf8(text);
            if (auto* dialog = qobject_cast<QDialog*>(watched.data())) {
                dialog->reject();
            } else {
                watched->close();
            }
        });
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    UnscriptedDialogs unscripted;
    gui::InstallDialogService(&unscripted);
    ModalWatch watch;
    app.installEventFilter(&watch);
    const int result = RUN_ALL_TESTS();
    app.removeEventFilter(&watch);
    gui::InstallDialogService(nullptr);
    return result;
}
