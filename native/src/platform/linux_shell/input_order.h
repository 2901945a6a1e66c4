#pragma once
// Keeps the pointer behind the keyboard on the way into the web view. The view hands key presses to its
// page one at a time, each once the page has taken the one before, but a click goes at once: while the
// page is busy, a click can reach it before keys typed earlier (typing and then pressing a button would
// act on the text without its last characters, and those characters would go to the button).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace larkspur::platform::linux_shell {

// The key the page is sent as a marker: a key the page cannot name ("Unidentified"), which it ignores.
inline constexpr guint kInputMarkerKeyval = GDK_KEY_F35;

// From now on a pointer event that follows keys handed to `view` waits until a marker key sent behind those
// keys has come back from the page unhandled, which it does once the page has taken every key before it;
// events arriving meanwhile wait too and go on in their order. Should the marker not come back within a
// short while, the waiting events go on all the same.
void keep_pointer_behind_keys(GtkWindow* window, WebKitWebView* view);

}  // namespace larkspur::platform::linux_shell
