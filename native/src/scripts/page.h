#pragma once
// The AppleScript and page JavaScript texts of the browser commands. Outside text reaches a literal only
// through escape_string_literal (escape_js_string_literal for a JavaScript one).
#include <optional>
#include <string>

namespace larkspur::web {

enum class Browser { chrome, safari };

// Exactly "safari" (any letter case) is Safari; every other name, empty included, is Google Chrome.
Browser choose_browser(const std::string& name);

// The page script as a string literal inside the browser's "run this in the front tab" statement.
std::string wrap_page_script(Browser browser, const std::string& page_script);

// Opens url in the current tab or a new one of the front window (a window is made when there is none).
std::string navigate_script(Browser browser, const std::string& url, bool new_tab);

// The page script of web_extract for a kind; its value is JSON text indented by two spaces.
std::string extract_page_script(const std::string& kind, const std::string& selector);

// The readyState query for "chrome", "google chrome" or "safari" (any letter case); none for another name.
std::optional<std::string> dom_ready_script(const std::string& browser_name);

std::string clipboard_script(const std::string& text);

}  // namespace larkspur::web
