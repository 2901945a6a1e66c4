#pragma once
// The command dispatcher: the 42 named commands the page calls with one JSON object of arguments.
#include <memory>
#include <optional>
#include <string>

#include "json/value.h"
#include "platform/app.h"

namespace larkspur {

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
    platform::App* app = nullptr;     // the application of the web view that sent the call
};

// True when the name is one of the commands (the responder then answers, now or later);
// false otherwise, and the shell rejects the call with "Command {} not found".
bool handle_invoke(Call call);

}  // namespace larkspur
