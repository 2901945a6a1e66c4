#pragma once
// Parts of the shortcut command that tests look at on their own.
#include <optional>
#include <string>
#include <vector>

#include "commands/automation/keycodes.h"
#include "platform/event_tap.h"

namespace larkspur::shortcut {

struct Plan {
    uint16_t vk = 0;
    const char* via = "";                    // "code" or "key (legacy)"
    std::vector<const ModifierKey*> modifiers;  // table order
    uint64_t flags = 0;
    std::string display;                     // the main key's name in the report
};

// Resolution before anything is posted; the error texts are the answers.
Result<Plan> resolve(const std::vector<std::string>& modifiers, const std::string& key,
                     const std::optional<std::string>& code);
std::vector<const ModifierKey*> select_modifiers(const std::vector<std::string>& requested);

std::string hex2(uint64_t v);
std::string hex8(uint64_t v);
std::string debug_list(const std::vector<std::string>& items);
std::string debug_option(const std::optional<std::string>& s);
// One observer line, without the box prefix.
std::string on_diagnostic_key_event(const platform::TapEvent& e);

}  // namespace larkspur::shortcut
