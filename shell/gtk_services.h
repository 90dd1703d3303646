#pragma once
// What the desktop offers the window besides the window itself, over GTK
// and GIO: the clipboard, the open-file dialog, and the default programs for
// a web address and for a text file. Window thread only; no GTK header here.

#include "shell/window_port.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

void setClipboardText(const std::string& text);
// reply runs on the window thread when the clipboard's owner answered, with
// the text (empty when the clipboard holds none).
void requestClipboardText(std::function<void(const std::string& text)> reply);

// A modal dialog over parent (a GtkWindow, may be null) offering the files
// filter lets through; the chosen path, empty when cancelled.
std::string runFileDialog(void* parent, const FileFilter& filter);
// True when name ends in one of the extensions, ASCII letters in any case.
bool hasExtension(std::string_view name, const std::vector<std::string>& extensions);

// The desktop's default program for the address, or for plain text with
// the file; no shell in between. False when nothing could be started.
bool openUriWithDefault(const std::string& uri);
bool openTextFileWithDefault(const std::string& path);

} // namespace vl
