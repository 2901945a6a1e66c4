#pragma once
// The scripts the recorder runs through osascript.
#include <optional>
#include <string>

namespace larkspur::recorder {

// Role, a TAB and the title of the focused element of the frontmost process ("" on any error). A secure
// field's value is never read.
extern const std::string kFocusedElementScript;
// "yes" when the focused element is a secure (password) field, else "no".
extern const std::string kSecureFieldScript;
// The front tab's URL, a TAB and its title, or "" without a window; none for a name that is no browser.
std::optional<std::string> tab_query_script(const std::string& browser);
// JavaScript for the page: JSON of the focused element's tag, text, CSS path, scroll, the address and
// whether it is a password or credential field ("secret"), which gives no text.
extern const std::string kPageProbeScript;
// The probe inside the AppleScript that runs it in the browser's front page.
std::optional<std::string> page_probe_wrapper(const std::string& browser);

}  // namespace larkspur::recorder
