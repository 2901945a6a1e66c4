#pragma once
// The names simulate_shortcut accepts for its key and modifiers, mapped onto the one key table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keys/keys.h"
#include "support/result.h"

namespace larkspur {

using keys::ModifierKey;
using keys::MODIFIER_KEYS;

// The page's KeyboardEvent.code names, matched exactly.
std::optional<uint16_t> code_to_keycode(std::string_view code);
size_t code_table_size();

// A key name: trimmed and lower-cased, then matched; the error text names it.
Result<uint16_t> key_name_to_keycode(const std::string& name);

}  // namespace larkspur
