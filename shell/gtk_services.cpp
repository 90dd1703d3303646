#include "shell/gtk_services.h"

#include <gtk/gtk.h>

namespace vl {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

gboolean filterByExtension(const GtkFileFilterInfo* info, gpointer data) {
  const auto* extensions = static_cast<const std::vector<std::string>*>(data);
  return info->display_name && hasExtension(info->display_name, *extensions);
}

// The chooser moves the focus to its location entry on the key that opens
// it ("/", "~"); that key's release, or a key typed right after it, can come
// before the entry is realized, and GTK then prints a critical warning for
// each. Realized first, the entry takes them as it would a moment later.
gboolean realizeFocus(GtkWidget* dialog, GdkEventKey*, gpointer) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus && gtk_widget_get_realized(dialog) && !gtk_widget_get_realized(focus)) gtk_widget_realize(focus);
  return FALSE;
}

} // namespace

void setClipboardText(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(),
                         static_cast<gint>(text.size()));
}

void requestClipboardText(std::function<void(const std::string& text)> reply) {
  using Reply = std::function<void(const std::string&)>;
  // The clipboard keeps the request until its owner answers, however late.
  auto* held = new Reply(std::move(reply));
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        if (*r) (*r)(text ? std::string(text) : std::string());
        delete r;
      },
      held);
}

bool hasExtension(std::string_view name, const std::vector<std::string>& extensions) {
  for (const std::string& ext : extensions) {
    if (ext.empty() || name.size() < ext.size()) continue;
    const std::string_view tail = name.substr(name.size() - ext.size());
    bool same = true;
    for (size_t i = 0; i < ext.size() && same; ++i) same = lowerAscii(tail[i]) == lowerAscii(ext[i]);
    if (same) return true;
  }
  return false;
}

std::string runFileDialog(void* parent, const FileFilter& filter) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      nullptr, parent ? GTK_WINDOW(parent) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancelar",
      GTK_RESPONSE_CANCEL, "_Abrir", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Closing the window (SIGINT, SIGTERM) closes the chooser over it too,
  // instead of waiting for the user to answer it.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);

  GtkFileFilter* rule = gtk_file_filter_new();
  gtk_file_filter_set_name(rule, filter.name.c_str());
  if (!filter.extensions.empty())
    gtk_file_filter_add_custom(
        rule, GTK_FILE_FILTER_DISPLAY_NAME, filterByExtension,
        new std::vector<std::string>(filter.extensions),
        [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
  for (const std::string& type : filter.mimeTypes) gtk_file_filter_add_mime_type(rule, type.c_str());
  gtk_file_chooser_add_filter(chooser, rule);
  gtk_file_chooser_set_filter(chooser, rule);

  g_signal_connect(dialog, "key-press-event", G_CALLBACK(realizeFocus), nullptr);
  g_signal_connect(dialog, "key-release-event", G_CALLBACK(realizeFocus), nullptr);
  std::string chosen;
  g_object_ref(dialog); // ours, so a destroy by the parent leaves it to us
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return chosen;
}

bool openUriWithDefault(const std::string& uri) {
  GError* err = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err);
  g_clear_error(&err);
  return ok;
}

bool openTextFileWithDefault(const std::string& path) {
  GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
  if (!app) return false;
  GFile* file = g_file_new_for_path(path.c_str());
  GList* files = g_list_append(nullptr, file);
  GError* err = nullptr;
  const bool ok = g_app_info_launch(app, files, nullptr, &err);
  g_clear_error(&err);
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(app);
  return ok;
}

} // namespace vl
