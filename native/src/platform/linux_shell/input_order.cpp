#include "platform/linux_shell/input_order.h"

#include <vector>

namespace larkspur::platform::linux_shell {
namespace {

// How long pointer events wait for the marker at most.
constexpr guint kMarkerWaitMs = 500;

struct InputOrder {
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    bool keys_since_marker = false;  // a key went to the view after the last marker came back
    bool waiting = false;            // a marker is on its way; events wait in `held`
    bool replaying = false;
    std::vector<GdkEvent*> held;
    guint timeout = 0;
};

bool is_marker(const GdkEvent* ev) {
    return (ev->type == GDK_KEY_PRESS || ev->type == GDK_KEY_RELEASE) && ev->key.send_event &&
           ev->key.keyval == kInputMarkerKeyval;
}

void replay(InputOrder* o) {
    if (o->timeout) g_source_remove(o->timeout);
    o->timeout = 0;
    o->waiting = false;
    o->keys_since_marker = false;
    std::vector<GdkEvent*> events;
    events.swap(o->held);
    o->replaying = true;
    for (GdkEvent* ev : events) {
        gtk_main_do_event(ev);  // a key among them starts the count again
        gdk_event_free(ev);
    }
    o->replaying = false;
}

void send_marker(InputOrder* o, guint32 time) {
    GdkWindow* win = gtk_widget_get_window(o->view);
    if (!win) return replay(o);
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(win));
    ev->key.send_event = TRUE;
    ev->key.time = time;
    ev->key.keyval = kInputMarkerKeyval;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(o->view));
    if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr) gdk_event_set_device(ev, keyboard);
    o->timeout = g_timeout_add(kMarkerWaitMs,
                               [](gpointer p) -> gboolean {
                                   auto* order = static_cast<InputOrder*>(p);
                                   order->timeout = 0;
                                   replay(order);
                                   return G_SOURCE_REMOVE;
                               },
                               o);
    // Into the view's own queue of keys, behind those still on their way to the page.
    gtk_widget_event(o->view, ev);
    gdk_event_free(ev);
}

// Keys reach the window before its focused view; the marker comes back there once the page has let it pass.
gboolean on_window_key(GtkWidget*, GdkEvent* ev, gpointer p) {
    auto* o = static_cast<InputOrder*>(p);
    if (is_marker(ev)) {
        // It goes on to the view, which expects it back; the waiting events follow once it is through.
        if (ev->type == GDK_KEY_PRESS && o->waiting)
            g_idle_add_full(G_PRIORITY_HIGH,
                            [](gpointer q) -> gboolean {
                                auto* order = static_cast<InputOrder*>(q);
                                if (order->waiting) replay(order);  // unless the wait ran out meanwhile
                                return G_SOURCE_REMOVE;
                            },
                            o, nullptr);
        return FALSE;
    }
    const bool to_view = gtk_window_get_focus(GTK_WINDOW(o->window)) == o->view;
    if (o->waiting && !o->replaying) {
        o->held.push_back(gdk_event_copy(ev));
        return TRUE;
    }
    if (to_view) o->keys_since_marker = true;
    return FALSE;
}

gboolean on_view_pointer(GtkWidget*, GdkEvent* ev, gpointer p) {
    auto* o = static_cast<InputOrder*>(p);
    if (o->replaying) return FALSE;
    if (o->waiting) {
        o->held.push_back(gdk_event_copy(ev));
        return TRUE;
    }
    if (ev->type != GDK_BUTTON_PRESS || !o->keys_since_marker) return FALSE;
    o->waiting = true;
    o->held.push_back(gdk_event_copy(ev));
    send_marker(o, ev->button.time);
    return TRUE;
}

}  // namespace

void keep_pointer_behind_keys(GtkWindow* window, WebKitWebView* view) {
    auto* o = new InputOrder;  // lives as long as the window
    o->window = GTK_WIDGET(window);
    o->view = GTK_WIDGET(view);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_window_key), o);
    g_signal_connect(window, "key-release-event", G_CALLBACK(on_window_key), o);
    for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"})
        g_signal_connect(view, signal, G_CALLBACK(on_view_pointer), o);
}

}  // namespace larkspur::platform::linux_shell
