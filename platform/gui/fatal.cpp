// The fatal error box and the application that routes escaping exceptions to it.
#include "platform/gui/fatal.h"

#include <QMessageBox>
#include <any>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <variant>

#include "platform/gui/dialogs.h"

namespace gui {

// Tests the dynamic type, so derived exceptions count too: the std::out_of_range thrown by
// vector::at gives 9, while a std::length_error matches nothing and gives 5.
int ErrorNumberOf(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return 7;
    if (dynamic_cast<const std::out_of_range*>(&e)) return 9;
    if (dynamic_cast<const std::bad_cast*>(&e) ||
        dynamic_cast<const std::bad_variant_access*>(&e) ||
        dynamic_cast<const std::bad_any_cast*>(&e) || dynamic_cast<const std::bad_typeid*>(&e)) {
        return 13;
    }
    return 5;
}

QString ErrorMessageOf(const std::exception& e) {
    switch (ErrorNumberOf(e)) {
    case 7:
        return QStringLiteral("内存溢出");
    case 9:
        return QStringLiteral("下标越界");
    case 13:
        return QStringLiteral("类型不匹配");
    default: {
        const QString what = QString::fromUtf8(e.what());
        return what.isEmpty() ? QStringLiteral("无效的过程调用或参数")
                              : QStringLiteral("无效的过程调用或参数：") + what;
    }
    }
}

QString FatalText(int number, const QString& message) {
    // The message goes in last, so a percent sign followed by a digit inside it is not taken for a
    // placeholder.
    return QStringLiteral("运行时出错! %1\r\n%2").arg(number).arg(message);
}

void Fatal(int number, const QString& message) {
    // The box may run a nested event loop. An error raised there comes back here through
    // Application::notify, skips a second box and ends the program.
    static bool inside = false;
    const QString text = FatalText(number, message);
    // Written before the box, so the text is out even if the box fails.
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (!inside) {
        inside = true;
        try {
            Dialogs().MessageBox(text, QStringLiteral("错误"), Buttons::Ok, Icon::Error);
        } catch (...) {
        }
    }
    // std::_Exit need not flush open streams, so buffered output could be lost without this.
    std::fflush(stdout);
    std::_Exit(-1);
}

void FatalOf(const std::exception& e) { Fatal(ErrorNumberOf(e), ErrorMessageOf(e)); }

void FatalUnknown() { Fatal(5, QStringLiteral("无效的过程调用或参数")); }

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

// Exceptions must not travel through Qt's event loop. Both catch branches end the program, so no
// return value is needed after them.
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        FatalOf(e);
    } catch (...) {
        FatalUnknown();
    }
}

}  // namespace gui
