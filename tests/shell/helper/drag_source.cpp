// Test helper: a small GTK window that offers one URI as a text/uri-list
// drag, as a file manager would. It moves itself to (X, Y) and writes
// "ready" to descriptor 3 once it is on the screen.
//
//   vl_drag_source TITLE X Y URI
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string uri;

void onDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* uris[] = {const_cast<gchar*>(uri.c_str()), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
  gdk_display_sync(gdk_display_get_default());
  if (write(3, "ready\n", 6) != 6) gtk_main_quit();
  close(3);
  return FALSE;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  gtk_init(&argc, &argv);
  uri = argv[4];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argv[1]);
  gtk_window_set_default_size(GTK_WINDOW(window), 240, 160);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("arrastrame"));
  gtk_container_add(GTK_CONTAINER(window), box);
  static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(onDragDataGet), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
