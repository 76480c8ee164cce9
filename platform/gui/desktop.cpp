/*
 * Sends an address to the innermost installed script, which records it and returns its preset
 * answer, or, with none installed, to Qt if the address is valid.
 */
#include "platform/gui/desktop.h"

#include <QDesktopServices>

namespace gui {
namespace {

DesktopScript* g_script = nullptr;

}  // namespace

bool OpenWithDesktop(const QUrl& url) {
    if (g_script) return g_script->Open(url);
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

DesktopScript::DesktopScript() : previous_(g_script) { g_script = this; }

DesktopScript::~DesktopScript() { g_script = previous_; }

bool DesktopScript::Open(const QUrl& url) {
    opened_.push_back(url);
    return answer_;
}

}  // namespace gui
