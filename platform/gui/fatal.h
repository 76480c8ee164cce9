// The fatal error box. An unrecoverable internal error escaping a handler (an index outside an
// array, a failed memory request, a value of the wrong type ...) shows a box captioned "错误"
// whose text begins "运行时出错!" with the error number and message, and ends the program at
// once with exit code -1 (255 to the parent), skipping all clean-up.
//
// Every handler dispatch of this layer goes through Guard; gui::Application additionally
// catches what escapes any other Qt event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

namespace gui {

// Error numbers: 7 out of memory, 9 index out of range, 13 type mismatch, 453 function not
// found, 5 any other internal error.
int ErrorNumberOf(const std::exception& e);
QString ErrorMessageOf(const std::exception& e);
// The box text: "运行时出错!" + " " + number + "\r\n" + message.
QString FatalText(int number, const QString& message);

// Shows the box (through the dialog service) and ends the program with std::_Exit(-1).
[[noreturn]] void Fatal(int number, const QString& message);
[[noreturn]] void FatalOf(const std::exception& e);
[[noreturn]] void FatalUnknown();

// Runs fn; an exception escaping it is fatal.
template <class F>
decltype(auto) Guard(F&& fn) {
    try {
        return std::forward<F>(fn)();
    } catch (const std::exception& e) {
        FatalOf(e);
    } catch (...) {
        FatalUnknown();
    }
}

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace gui
