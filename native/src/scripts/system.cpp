/*
 * Maps system actions and notifications to short AppleScript texts. Application names and
 * notification texts pass through escape_string_literal before they reach a literal.
 */
#include "scripts/system.h"

#include "scripts/escape.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

// name arrives already escaped by system_app_script. The attribute of window 1 of the process is
// set to true through System Events.
std::string window_attribute_script(const std::string& name, const char* attribute) {
    return "tell application \"System Events\"\ntell process \"" + name + "\"\nset value of attribute \"" +
           attribute + "\" of window 1 to true\nend tell\nend tell";
}

}  // namespace

std::optional<std::string> system_app_script(const std::string& action, const std::string& app_name) {
    // Matching is case-insensitive with aliases: "Open" and "launch" launch, "close" and
    // "terminate" quit, and "front" activates.
    const std::string a = text::to_lower(action);
    const std::string name = escape_string_literal(app_name);
    if (a == "open" || a == "launch") return "tell application \"" + name + "\" to launch";
    if (a == "quit" || a == "close" || a == "terminate") return "tell application \"" + name + "\" to quit";
    if (a == "focus" || a == "front" || a == "activate") return "tell application \"" + name + "\" to activate";
    if (a == "maximize") return window_attribute_script(name, "AXZoomed");
    if (a == "minimize") return window_attribute_script(name, "AXMiniaturized");
    // Unknown actions, empty included, give none.
    return std::nullopt;
}

std::string open_app_block_script(const std::string& app_name) {
    return "tell application \"" + escape_string_literal(app_name) + "\" to activate";
}

std::string notification_script(const std::string& title, const std::string& message) {
    // AppleScript wants the message before "with title", so the two escaped texts appear in that
    // order.
    return "display notification \"" + escape_string_literal(message) + "\" with title \"" + escape_string_literal(title) +
           "\"";
}

}  // namespace larkspur
