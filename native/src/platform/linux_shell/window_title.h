#pragma once
// The window's title text in the frame the window manager draws.
#include <gtk/gtk.h>

namespace larkspur::platform::linux_shell {

// Once the window is realised, the frame shows no title text; the window keeps its title (WM_NAME), so
// asking for the window by its title still finds it.
void hide_title_text(GtkWidget* window);

}  // namespace larkspur::platform::linux_shell
