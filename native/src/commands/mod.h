#pragma once
// The command dispatcher: the named commands of its table, each called by the page with one JSON object of
// arguments.
#include <string_view>

#include "platform/call.h"

namespace larkspur {

namespace recorder {
struct Recorder;
}

using platform::Call;
using platform::Responder;

// What the application's set-up makes and owns for the life of the process, for the commands that use it.
struct Services {
    recorder::Recorder& recorder;
};

// True when the name is one of the commands (the responder then answers, now or later);
// false otherwise, and the shell rejects the call with "Command {} not found".
bool handle_invoke(Call call, Services& services);
// The commands whose bodies only read or set a value in memory: they may be served on the window's thread.
bool answers_at_once(std::string_view name);

}  // namespace larkspur
