#pragma once
// The command dispatcher: the named commands of its table, each called by the page with one JSON object of
// arguments.
#include <string_view>

#include "platform/call.h"

namespace larkspur {

using platform::Call;
using platform::Responder;

// True when the name is one of the commands (the responder then answers, now or later);
// false otherwise, and the shell rejects the call with "Command {} not found".
bool handle_invoke(Call call);
// The commands whose bodies only read or set a value in memory: they may be served on the window's thread.
bool answers_at_once(std::string_view name);

}  // namespace larkspur
