// GtkStatusIcon is the one tray icon GTK 3 has that tells a left click from
// a right click; it is deprecated, so its warnings are off in this file only.
#include "shell/tray_icon.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <gtk/gtk.h>

namespace vl {

struct TrayIcon::Impl {
  Handlers handlers;
  GtkStatusIcon* icon = nullptr;
  GtkWidget* menu = nullptr;

  struct Choice {
    Impl* self;
    int id;
  };

  static void onActivate(GtkStatusIcon*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->handlers.activate) self->handlers.activate();
  }

  static void onChosen(GtkMenuItem*, gpointer data) {
    auto* c = static_cast<Choice*>(data);
    if (c->self->handlers.command) c->self->handlers.command(c->id);
  }

  static void freeChoice(gpointer data, GClosure*) { delete static_cast<Choice*>(data); }

  void dropMenu() {
    if (menu) gtk_widget_destroy(menu);
    menu = nullptr;
  }

  static void onPopup(GtkStatusIcon* status, guint button, guint32 time, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->dropMenu();
    if (!self->handlers.entries) return;
    self->menu = gtk_menu_new();
    for (const TrayEntry& e : self->handlers.entries()) {
      GtkWidget* item = e.id == 0 ? gtk_separator_menu_item_new()
                                  : gtk_menu_item_new_with_label(e.label.c_str());
      if (e.id != 0)
        g_signal_connect_data(item, "activate", G_CALLBACK(onChosen), new Choice{self, e.id},
                              freeChoice, GConnectFlags(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(self->menu), item);
    }
    gtk_widget_show_all(self->menu);
    gtk_menu_popup(GTK_MENU(self->menu), nullptr, nullptr, gtk_status_icon_position_menu, status,
                   button, time);
  }
};

TrayIcon::TrayIcon(Handlers handlers, const std::string& iconPath, const std::string& tip)
    : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  GError* err = nullptr;
  GdkPixbuf* pixbuf =
      iconPath.empty() ? nullptr : gdk_pixbuf_new_from_file(iconPath.c_str(), &err);
  g_clear_error(&err);
  impl_->icon = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf)
                       : gtk_status_icon_new_from_icon_name("application-x-executable");
  if (pixbuf) g_object_unref(pixbuf);
  gtk_status_icon_set_tooltip_text(impl_->icon, tip.c_str());
  g_signal_connect(impl_->icon, "activate", G_CALLBACK(Impl::onActivate), impl_.get());
  g_signal_connect(impl_->icon, "popup-menu", G_CALLBACK(Impl::onPopup), impl_.get());
  gtk_status_icon_set_visible(impl_->icon, TRUE);
}

bool TrayIcon::embedded() const { return gtk_status_icon_is_embedded(impl_->icon); }

TrayIcon::~TrayIcon() {
  impl_->dropMenu();
  g_signal_handlers_disconnect_by_data(impl_->icon, impl_.get());
  gtk_status_icon_set_visible(impl_->icon, FALSE);
  g_object_unref(impl_->icon);
}

} // namespace vl

#pragma GCC diagnostic pop
