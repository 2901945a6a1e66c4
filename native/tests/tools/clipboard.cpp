// The X clipboard seen from another client, for the whole-app tests:
//   clipboard get        prints the CLIPBOARD's text (nothing when it holds none) and exits
//   clipboard set TEXT   takes the CLIPBOARD with TEXT, prints "ready" and serves it until it is ended
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "get") != 0 && (std::strcmp(argv[1], "set") != 0 || argc < 3))) {
        std::fprintf(stderr, "usage: clipboard get | clipboard set TEXT\n");
        return 2;
    }
    gtk_init(nullptr, nullptr);
    GtkClipboard* clip = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (std::strcmp(argv[1], "get") == 0) {
        gchar* text = gtk_clipboard_wait_for_text(clip);
        if (text) std::fputs(text, stdout);
        g_free(text);
        return 0;
    }
    gtk_clipboard_set_text(clip, argv[2], -1);
    // Another owner taking the clipboard ends the job.
    g_signal_connect(clip, "owner-change", G_CALLBACK(+[](GtkClipboard* c, GdkEvent*, gpointer) {
                         if (gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD) == nullptr) gtk_main_quit();
                     }),
                     nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    gtk_main();
    return 0;
}
