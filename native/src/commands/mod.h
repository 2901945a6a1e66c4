#pragma once
// The command dispatcher: the named commands of its table, each called by the page with one JSON object of
// arguments.
#include <string_view>

#include "platform/call.h"

namespace larkspur {

namespace recorder {
struct Recorder;
}
struct WebLoad;
namespace capture {
struct CaptureState;
}

using platform::Call;
using platform::Responder;

// What the application's set-up makes and owns for the life of the process, for the commands that use it.
struct Services {
    recorder::Recorder& recorder;
    WebLoad& web_load;
    capture::CaptureState& capture;
};

// True when the name is one of the commands (the responder then answers, now or later);
// false otherwise, and the shell rejects the call with "Command {} not found".
bool handle_invoke(Call call, Services& services);
// Where the shell serves a command: the web load flag (its bodies only read or set a value in memory) at
// once, get_app_icon (handed to the worker pool as it arrives) beside the others, the rest in sequence.
platform::CommandRoute route_of(std::string_view name);

}  // namespace larkspur
