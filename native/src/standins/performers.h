#pragma once
// What each script form does on Linux. Every performer answers as the real program would: the result on
// standard output and exit 0, or exit 1 with a line on standard error.
#include "standins/script_forms.h"

namespace larkspur::standins {

// The application of the active window, by its desktop entry's name, else its window class.
Outcome frontmost_application(const Request&);
// No Automation permission exists here: System Events always answers.
Outcome automation_probe(const Request&);
// Slot 0: the application's name.
Outcome launch_application(const Request&);
Outcome activate_application(const Request&);
Outcome quit_application(const Request&);
Outcome zoom_front_window(const Request&);
Outcome miniaturize_front_window(const Request&);

// The recorder's queries of the frontmost application's focused element, from the accessibility bus:
// its role, a TAB and its title (or description, or text; never a secure field's), else the empty text;
// and "yes" or "no" for a secure (password) field.
Outcome focused_element(const Request&);
Outcome secure_field_focused(const Request&);

// Slots: title, message.
Outcome show_notification(const Request&);

Outcome clipboard_info(const Request&);
// Slot 0: the text.
Outcome set_clipboard_text(const Request&);

// Slot 0: the page script, run in the active tab.
Outcome chrome_execute_javascript(const Request&);
// The page script is the form's own literal after "execute javascript".
Outcome chrome_execute_script_literal(const Request&);
// Slot 0: the address.
Outcome chrome_navigate(const Request&);
Outcome chrome_navigate_new_tab(const Request&);
// The active tab's address, a TAB and its title; the empty text when there is no window.
Outcome chrome_front_tab(const Request&);
Outcome safari_not_available(const Request&);
Outcome arc_not_available(const Request&);

}  // namespace larkspur::standins
