// PhotoNameDialog: after each batch shot in naming mode 3 the user names the photo just
// taken; it is then moved from the private temporary folder into the save folder. Controls:
//
//   编辑框1 PhotoNameBox    按钮1 PhotoNameOkButton
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/gui/form_window.h"
#include "ui_PhotoNameDialog.h"

struct PhotoNameDialogUi : Ui_PhotoNameDialog {
    gui::FormWindow* window = nullptr;
};

/// The open dialog's controls; only while PhotoNameDialogOpen().
PhotoNameDialogUi& PhotoNameUi();
/// True while PhotoNameDialog is loaded.
bool PhotoNameDialogOpen();

/// Opens PhotoNameDialog modally, centred, with an empty box; returns when it has closed.
void LoadPhotoNameDialog();

// The order in which the three extensions are removed from a typed name.
using ExtensionRemovalOrder = std::array<std::string_view, 3>;
inline constexpr ExtensionRemovalOrder kOkButtonRemovalOrder = {".bmp", ".jpg", ".gif"};
inline constexpr ExtensionRemovalOrder kEnterKeyRemovalOrder = {".jpg", ".bmp", ".gif"};

/// 确定 clicked: AcceptPhotoName, removing ".bmp", ".jpg", ".gif" in this order.
void OnPhotoNameOkButtonClick();
/// A key down in the name box: Enter (13) accepts, removing ".jpg", ".bmp", ".gif" in this
/// order; any other key does nothing here.
void OnPhotoNameBoxKeyDown(int key, int modifiers);
/// Checks the typed name and moves the pending photo into the save folder under its first
/// free name (base + format, then "—i"); closes the dialog when it is there. An empty name,
/// or a copy that fails, is said in a message and leaves the dialog open.
void AcceptPhotoName(const ExtensionRemovalOrder& order);

/// The typed name without blanks (ASCII, full-width) at both ends.
std::string TrimPhotoName(std::string_view typed);
/// The name with every ".bmp", ".jpg" and ".gif" (any letter case, anywhere) removed, one
/// extension after the other in `order`.
std::string PhotoBaseName(std::string_view name, const ExtensionRemovalOrder& order);

// The name a photo takes when the program ends while it waits for its name ("—i" follows
// when taken).
inline constexpr const char* kUnnamedPhotoName = "未命名照片";

/// The photo waiting for its name (BatchSession.pendingPhotoPath), if its temporary file is
/// there, moved into the save folder (else the home folder) under the first free of
/// kUnnamedPhotoName + format, "—1", … with a no-replace create; its path, or empty when
/// there was none or it could not be moved (then it stays where it is). Run before the
/// private temporary folder goes at every end of the program, and before a new mode-3 shot
/// would write over a photo whose dialog was closed with its close box.
std::string SavePendingPhotoUnnamed();
/// The same for a photo temporary at `photoPath` (its extension gives the format), into the
/// save folder and, with homeToo, the home folder when the save folder cannot take it.
std::string RescueUnnamedPhoto(const std::string& photoPath, bool homeToo);
