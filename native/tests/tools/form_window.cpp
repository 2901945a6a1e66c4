// A GTK window with a text field and a password field, for the tests of the accessibility queries.
//   form_window text|password
// The named field has the keyboard focus; the text field is named "Search" and holds "hello", the
// password field holds "hunter2". Prints "ready <window id>" once the window is shown.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "password") != 0)) {
        std::fprintf(stderr, "usage: form_window text|password\n");
        return 2;
    }
    const bool password = std::strcmp(argv[1], "password") == 0;
    g_set_prgname("formpad");
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "form");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    GtkWidget* text = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(text), "hello");
    atk_object_set_name(gtk_widget_get_accessible(text), "Search");
    GtkWidget* secret = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(secret), FALSE);
    gtk_entry_set_text(GTK_ENTRY(secret), "hunter2");
    gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), secret, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                         std::printf("ready 0x%lx\n", gdk_x11_window_get_xid(gtk_widget_get_window(w)));
                         std::fflush(stdout);
                         return FALSE;
                     }),
                     nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(password ? secret : text);
    gtk_main();
    return 0;
}
