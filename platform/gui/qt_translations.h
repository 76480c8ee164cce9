// Qt's own texts in the program's language: the standard dialogs (file, colour, font), the
// buttons of message boxes and the context menus of edit boxes speak Chinese.
#pragma once

namespace gui {

/// Installs Qt's Chinese translations (qtbase_zh_CN.qm from Qt's translations folder) on the
/// application; false when they are not installed.
bool LoadQtTranslations();

}  // namespace gui
