#include "platform/linux_shell/window_title.h"

#include <gdk/gdkx.h>

namespace larkspur::platform::linux_shell {
namespace {

// The window manager draws _NET_WM_NAME, which takes the place of WM_NAME: a blank one draws nothing
// (an empty one would send it back to WM_NAME).
void blank_net_wm_name(GtkWidget* window, gpointer) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return;
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    static const unsigned char blank[] = " ";
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_window),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_NAME"),
                    gdk_x11_get_xatom_by_name_for_display(display, "UTF8_STRING"), 8, PropModeReplace, blank, 1);
}

}  // namespace

void hide_title_text(GtkWidget* window) {
    g_signal_connect_after(window, "realize", G_CALLBACK(blank_net_wm_name), nullptr);
}

}  // namespace larkspur::platform::linux_shell
