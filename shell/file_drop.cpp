/*
 * Connects GTK's drag-and-drop to a plain callback and picks a usable path from what was dropped.
 * The two halves are separate: acceptFileDrops passes on the URIs unread, and the receiver may
 * hand that list to firstLocalFile.
 */
#include "shell/file_drop.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace vl {

namespace {

struct DropHandler {
  std::function<void(const std::vector<std::string>&)> onDrop;
};

void onDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                    gpointer user) {
  auto* handler = static_cast<DropHandler*>(user);
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  std::vector<std::string> list;
  // GTK's array ends with a null pointer. The texts are copied so that the array can be freed
  // before the callback runs.
  for (gchar** u = uris; *u; ++u) list.emplace_back(*u);
  g_strfreev(uris);
  if (!list.empty() && handler->onDrop) handler->onDrop(list);
}

} // namespace

void acceptFileDrops(void* widget, std::function<void(const std::vector<std::string>&)> onDrop) {
  auto* w = static_cast<GtkWidget*>(widget);
  // Static because the table is plain constant data shared by each call; a drag that offers no URI
  // list does not match it.
  static const GtkTargetEntry kTargets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_dest_set(w, GTK_DEST_DEFAULT_ALL, kTargets, 1, GDK_ACTION_COPY);
  // The handler lives as long as the widget.
  auto* handler = new DropHandler{std::move(onDrop)};
  g_signal_connect_data(w, "drag-data-received", G_CALLBACK(onDataReceived), handler,
                        [](gpointer d, GClosure*) { delete static_cast<DropHandler*>(d); },
                        GConnectFlags(0));
}

std::filesystem::path firstLocalFile(const std::vector<std::string>& uris) {
  for (const std::string& uri : uris) {
    gchar* host = nullptr;
    // A URI that is not a file address gives a null name, and the loop goes on to the next one.
    gchar* name = g_filename_from_uri(uri.c_str(), &host, nullptr);
    // A file on another machine has the same path here only by chance.
    const bool local = host == nullptr || *host == '\0' || g_ascii_strcasecmp(host, "localhost") == 0 ||
                       g_ascii_strcasecmp(host, g_get_host_name()) == 0;
    std::filesystem::path path;
    if (name && local) path = std::filesystem::path(name);
    g_free(name);
    g_free(host);
    if (!path.empty()) return path;
  }
  return {};
}

} // namespace vl
