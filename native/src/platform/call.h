#pragma once
// One call of the page as the shell hands it to the command dispatcher, and the way it is answered.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"
#include "platform/app.h"

namespace larkspur::platform {

// Sends exactly one answer back to the page. Implementations may be called from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void resolve(std::string json_text) = 0;  // the answer, as JSON text
    virtual void reject(std::string error_text) = 0;  // the plain error text the page sees
};

struct Call {
    std::string name;
    std::optional<json::Value> args;  // the argument object as sent (absent when bytes_payload)
    bool bytes_payload = false;       // the page sent raw bytes instead of an object
    std::shared_ptr<Responder> responder;
    App* app = nullptr;               // the application of the web view that sent the call
};

// The program's dispatcher as the shell sees it: true when it took the call (and answers it, now or
// later); false for a name it does not know, which the shell answers with "Command {} not found".
using CommandHandler = std::function<bool(Call)>;
// Where the shell serves a call of the dispatcher's.
enum class CommandRoute {
    Sequence,  // on the command thread, one at a time in delivery order
    AtOnce,    // answers at once from memory and never waits: where it arrives when nothing else waits or runs
    Beside,    // the dispatcher only hands it to a worker, which answers: where it arrives, whatever waits
};
using CommandRoutes = std::function<CommandRoute(std::string_view name)>;

}  // namespace larkspur::platform
