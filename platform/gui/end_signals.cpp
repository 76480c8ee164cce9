/*
 * Turns termination signals into a close routine run by Qt's event loop. The handler and the loop
 * share only a pipe; the notifier drains it, counts the wake-up, then runs the stored routine or
 * exits. Pipe and notifier exist before the handlers are installed, so a signal finds a valid
 * write end.
 */
#include "platform/gui/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "platform/gui/fatal.h"

namespace gui {
namespace {

int g_pipe[2] = {-1, -1};
std::function<void()> g_close;
int g_signalsSeen = 0;

void OnEndSignal(int) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

void RunClose() {
    char buffer[64];
    // Reads until the non-blocking pipe is empty, since leftover bytes would fire the notifier
    // again.
    while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (++g_signalsSeen > 1 || !g_close) {
        QCoreApplication::exit(0);
        return;
    }
    Guard(g_close);
}

}  // namespace

void CloseOnEndSignals(std::function<void()> close) {
    g_close = std::move(close);
    if (g_pipe[0] >= 0) return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { RunClose(); });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace gui
