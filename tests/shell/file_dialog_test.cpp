// The open-file dialog on the tests' own X server: the filter it offers and
// the path it gives. Not under ThreadSanitizer: the dialog reads folders on
// GIO's worker threads, whose locking it cannot see.

#include "tests/shell/live_window.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace vl::test {
namespace {

class FileDialogTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(TestDesktop::shared().ok()) << "no Xvfb or session bus"; }
  AppLaunchOptions quietOptions(const TempDir& dir, const std::string& name) {
    AppLaunchOptions o = ownHouseOptions(dir, "u-" + name, name, freeLoopbackPortRun(3));
    o.showSetup = true;
    o.look = "x";
    return o;
  }
};

// The open-file dialog once it is on screen, else null.
GtkWidget* mappedChooser() {
  GtkWidget* dialog = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      dialog = GTK_WIDGET(l->data);
  g_list_free(all);
  return dialog;
}

// Answers the open-file dialog from inside its own loop: checks its filter,
// then picks file (or cancels when file is empty).
struct DialogAnswer {
  std::string file;
  std::string filterName;
  std::vector<bool> verdicts; // the filter on each probe
  std::vector<std::pair<std::string, std::string>> probes; // name, MIME type
  bool done = false;
  int turns = 0;

  static gboolean tick(gpointer data) {
    auto* self = static_cast<DialogAnswer*>(data);
    GtkWidget* dialog = mappedChooser();
    if (!dialog) return ++self->turns < 500 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (self->filterName.empty()) {
      GtkFileFilter* f = gtk_file_chooser_get_filter(chooser);
      self->filterName = f && gtk_file_filter_get_name(f) ? gtk_file_filter_get_name(f) : "";
      for (const auto& [name, mime] : self->probes) {
        GtkFileFilterInfo info{};
        info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE);
        info.display_name = name.c_str();
        info.mime_type = mime.c_str();
        self->verdicts.push_back(f && gtk_file_filter_filter(f, &info));
      }
      if (!self->file.empty()) gtk_file_chooser_select_filename(chooser, self->file.c_str());
    }
    if (self->file.empty()) {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      self->done = true;
      return G_SOURCE_REMOVE;
    }
    // The folder loads in the background: answer once the file is chosen.
    gchar* now = gtk_file_chooser_get_filename(chooser);
    const bool chosen = now && self->file == now;
    g_free(now);
    if (!chosen && ++self->turns < 500) return G_SOURCE_CONTINUE;
    gtk_dialog_response(GTK_DIALOG(dialog), chosen ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    self->done = true;
    return G_SOURCE_REMOVE;
  }
};

TEST_F(FileDialogTest, OffersItsFilterAndGivesThePath) {
  TempDir dir;
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions(dir, "Ana"), true));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  const std::filesystem::path clip = dir / "risa.FLAC";
  writeFile(clip, "fLaC");

  DialogAnswer audio;
  audio.file = clip.string();
  audio.probes = {{"a.mp3", "audio/mpeg"}, {"B.WMA", ""}, {"c.txt", "text/plain"}, {"d.png", "image/png"}};
  g_timeout_add(10, DialogAnswer::tick, &audio);
  EXPECT_EQ(w.app.pickFile("Audio"), clip);
  EXPECT_TRUE(audio.done);
  EXPECT_EQ(audio.filterName, "Audio");
  EXPECT_EQ(audio.verdicts, (std::vector<bool>{true, true, false, false}));

  DialogAnswer images; // cancelled
  images.probes = {{"d.png", "image/png"}, {"e.jpeg", "image/jpeg"}, {"a.mp3", "audio/mpeg"}};
  g_timeout_add(10, DialogAnswer::tick, &images);
  EXPECT_TRUE(w.app.pickFile("Im\xC3\xA1genes").empty());
  EXPECT_TRUE(images.done);
  EXPECT_EQ(images.filterName, "Im\xC3\xA1genes");
  EXPECT_EQ(images.verdicts, (std::vector<bool>{true, true, false}));

  // The dialog opened the session bus; the shared desktop stops that bus
  // while the process exits, which must not end it by a signal.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
}

// GTK's warnings while a dialog runs, kept instead of printed.
struct GtkWarnings {
  GtkWarnings() {
    id = g_log_set_handler("Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                           [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
                             static_cast<std::vector<std::string>*>(data)->push_back(message);
                           },
                           &lines);
  }
  ~GtkWarnings() { g_log_remove_handler("Gtk", id); }
  std::vector<std::string> lines;
  guint id = 0;
};

// Types "/" into the open dialog as a fast typist does: the press and its
// release handled back to back, before the location entry it opens was
// laid out; then cancels.
struct SlashThenCancel {
  bool typed = false;
  bool done = false;
  std::string entry; // the location text after the key
  int turns = 0;

  static GdkEvent* key(GtkWidget* dialog, GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(dialog)));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = GDK_KEY_slash;
    e->key.string = g_strdup("/");
    e->key.length = 1;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_slash,
                                          &keys, &n) &&
        n > 0)
      e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    return e;
  }

  static gboolean tick(gpointer data) {
    auto* self = static_cast<SlashThenCancel*>(data);
    GtkWidget* dialog = mappedChooser();
    if (!dialog) return ++self->turns < 500 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    if (!self->typed) {
      self->typed = true;
      for (GdkEventType t : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = key(dialog, t);
        gtk_main_do_event(e);
        gdk_event_free(e);
      }
      return G_SOURCE_CONTINUE;
    }
    if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog)); focus && GTK_IS_ENTRY(focus))
      self->entry = gtk_entry_get_text(GTK_ENTRY(focus));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    self->done = true;
    return G_SOURCE_REMOVE;
  }
};

TEST_F(FileDialogTest, TypingAPathPrintsNothing) {
  TempDir dir;
  TempDir home; // no recent files: the dialog opens on the empty recent list
  ScopedEnv xdg("XDG_DATA_HOME", home.str());
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions(dir, "Ana"), true));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  GtkWarnings warnings;
  SlashThenCancel answer;
  g_timeout_add(10, SlashThenCancel::tick, &answer);
  EXPECT_TRUE(w.app.pickFile("Im\xC3\xA1genes").empty());
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(answer.entry, "/"); // the key went where it was meant to
  EXPECT_EQ(warnings.lines, std::vector<std::string>{});
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
}

// Sends the process SIGTERM once the dialog shows; answers it only if it is
// still open long after, which the window's closing should have prevented.
struct TerminateWhileOpen {
  bool sent = false;
  bool leftOpen = false;
  int turns = 0;

  static gboolean tick(gpointer data) {
    auto* self = static_cast<TerminateWhileOpen*>(data);
    GtkWidget* dialog = mappedChooser();
    if (!self->sent) {
      if (!dialog) return ++self->turns < 500 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      self->sent = true;
      self->turns = 0;
      kill(getpid(), SIGTERM);
      return G_SOURCE_CONTINUE;
    }
    if (!dialog) return G_SOURCE_REMOVE;
    if (++self->turns < 300) return G_SOURCE_CONTINUE;
    self->leftOpen = true;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
  }
};

TEST_F(FileDialogTest, TerminateClosesTheWindowAndTheOpenChooser) {
  TempDir dir;
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions(dir, "Ana"), true));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  TerminateWhileOpen answer;
  g_timeout_add(10, TerminateWhileOpen::tick, &answer);
  EXPECT_TRUE(w.app.pickFile("Audio").empty());
  EXPECT_TRUE(answer.sent);
  EXPECT_FALSE(answer.leftOpen);
  EXPECT_TRUE(w.pumpUntil([&] { return w.destroyed; }));
  EXPECT_FALSE(w.app.windowUp);
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
}

} // namespace
} // namespace vl::test
