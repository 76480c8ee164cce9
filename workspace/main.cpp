// Pelmaro's entry point: Qt's own dialogs speak Chinese, the program folder becomes the
// current folder, MainWindow opens, and closing it ends the program; so do SIGTERM, SIGINT
// and SIGHUP, through the same close.
#include <QCoreApplication>
#include <QPointer>

#include "platform/files/files.h"
#include "platform/gui/end_signals.h"
#include "platform/gui/fatal.h"
#include "platform/gui/qt_translations.h"
#include "workspace/main_window.h"

int main(int argc, char** argv) {
    gui::Application app(argc, argv);
    gui::LoadQtTranslations();
    MakeProgramFolderCurrent();
    QPointer<MainWindow> window;
    gui::CloseOnEndSignals([&window] {
        if (window) {
            window->close();
        } else {
            QCoreApplication::exit(0);
        }
    });
    window = LoadMainWindow();
    return app.exec();
}
