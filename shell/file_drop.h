#pragma once
// Files dropped on the window: the drawing area takes text/uri-list drops
// and hands the URIs over as they came; the first one that names a file on
// this machine is the file dropped. Part of the window layer (GLib does the
// URI reading), with no GTK in this header.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vl {

// Makes the GtkWidget* a drop target for URI lists; onDrop gets each drop's
// URIs in order.
void acceptFileDrops(void* widget, std::function<void(const std::vector<std::string>& uris)> onDrop);

// The path of the first URI that names a local file ("file:" without a host,
// or with localhost or this machine's name); empty when none does.
std::filesystem::path firstLocalFile(const std::vector<std::string>& uris);

} // namespace vl
