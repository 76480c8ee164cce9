// BatchSettingsWindow: the modal window in which the save folder, format, naming mode (with
// the custom prefix of mode 2), shutter sound and keeping of the settings are chosen. Its
// controls, by layout name and English form:
//
//   标签1 SaveFolderLabel               图片保存目录编辑框 SaveFolderBox   浏览按钮 BrowseButton
//   标签3 SaveFormatLabel               图片保存格式组合框 SaveFormatCombo
//   标签2 NamingModeLabel               图片命名方式组合框 NamingModeCombo
//   发快门声选择框 ShutterSoundCheck     保存以上设置选择框 KeepSettingsCheck
//   确定速拍设置按钮 BatchSettingsOkButton
#pragma once

#include "platform/gui/form_window.h"
#include "ui_BatchSettingsWindow.h"

struct BatchSettingsWindowUi : Ui_BatchSettingsWindow {
    gui::FormWindow* window = nullptr;
};

/// The open window's controls; only while BatchSettingsWindowOpen().
BatchSettingsWindowUi& BatchSettingsUi();
/// True while BatchSettingsWindow is loaded.
bool BatchSettingsWindowOpen();

/// Loads BatchSettingsWindow modally, without owner, centred on the screen; returns when it
/// has closed. When it is open already it is activated instead.
void LoadBatchSettingsWindow();

/// Created: shows the present settings, focus on the folder box.
void OnBatchSettingsWindowCreated();
/// 新建、浏览目录: the folder browser's choice into the folder box (empty when cancelled).
void OnBrowseButtonClick();
/// The system's folder browser (a new folder may be made in it); "" when cancelled.
std::string BrowseForFolder(QWidget* owner, const QString& title);
/// A format chosen: BatchSettings.format at once.
void OnSaveFormatComboChanged();
/// A naming mode chosen: BatchSettings.namingMode at once, the combo editable exactly in mode
/// 2 (emptied for the prefix), ExcelNamingWindow closed outside mode 4.
void OnNamingModeComboChanged();
/// 拍照时发出快门声 clicked: BatchSettings.shutterSound at once.
void OnShutterSoundCheckToggled();
/// 确定: checks the folder and the prefix, stores the settings, writes the settings file,
/// opens ExcelNamingWindow in mode 4 and closes the window.
void OnBatchSettingsOkButtonClick();
