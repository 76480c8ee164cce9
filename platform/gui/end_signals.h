// Ending the program from outside: SIGTERM, SIGINT and SIGHUP end it the way closing its
// window does, on the UI thread, so that everything the close path does (settings written,
// the camera released, the private temporary folder removed at exit) still happens.
//
// The signal handler only writes one byte into a pipe (async-signal-safe); a QSocketNotifier
// on the other end runs the close on the event loop. A second signal while the first is being
// handled ends the event loop at once.
#pragma once

#include <functional>

namespace gui {

/// From now on SIGTERM, SIGINT and SIGHUP run `close` on the UI thread (called again, it
/// replaces the close routine). Needs the application object.
void CloseOnEndSignals(std::function<void()> close);

}  // namespace gui
