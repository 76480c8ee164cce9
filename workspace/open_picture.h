// Pictures coming in from files: the open dialog and files dropped on the view.
#pragma once

#include <QImage>
#include <QList>
#include <QUrl>
#include <string>
#include <string_view>

class QWidget;

// The ending test of a drop: the names, ASCII letters made lower case first and full-width
// forms made half-width after that, must end in "bmp", "jpg", "gif" or "png" (last 3
// characters) or in "tiff" or "jpeg" (last 4). No dot is needed before the ending. A drop of
// several files ends in CR LF and so never passes.
bool DropNamesPassPictureTest(std::string_view names);

// The text a drop of these URLs hands to OnDropTargetFileDropped: one file gives its path,
// several give each path followed by "\r\n". Empty when the list is empty or holds anything
// that is not a local file (web addresses are not accepted).
std::string DropTextOfUrls(const QList<QUrl>& urls);

// Makes the panel accept files dropped from file managers (text/uri-list) and hands every drop
// to OnDropTargetFileDropped.
void AcceptFileDropsOn(QWidget* panel);

// Makes `picture` the current picture, scrolled to the middle and fitted to the view, and
// rebuilds the view (scroll bars enabled again only where the picture needs them).
void ShowNewPicture(QImage picture);

/// Loads the file named in the open dialog's result or a drop as the current picture; a file
/// that gives no picture keeps the current one and says so.
void OpenPictureFile();
/// 文件 → 打开: the open dialog.
void OnMenuOpen();
/// A drop on the view; names: one full path, or several paths each followed by "\r\n".
void OnDropTargetFileDropped(const std::string& names);
