// Pelmaro's entry point: the program folder becomes the current folder, MainWindow opens,
// and closing it ends the program.
#include "platform/files/files.h"
#include "platform/gui/fatal.h"
#include "workspace/main_window.h"

int main(int argc, char** argv) {
    gui::Application app(argc, argv);
    MakeProgramFolderCurrent();
    LoadMainWindow();
    return app.exec();
}
