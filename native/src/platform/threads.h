#pragma once
// Every thread the core starts and does not join goes through here, so tests can hold or record them.
// Where no backend is installed (the stand-in programs, the tools) a plain detached thread runs the body.
#include <functional>
#include <memory>

#include "support/result.h"

namespace larkspur::platform {

class ThreadStarter {
public:
    virtual ~ThreadStarter() = default;
    // Runs body on a detached thread of its own; the error when no thread could be made.
    virtual Status start(const char* name, std::function<void()> body) = 0;
};

// std::thread, detached; the backend of every platform.
std::shared_ptr<ThreadStarter> make_detached_thread_starter();

// Through the installed ThreadStarter.
Status start_thread(const char* name, std::function<void()> body);
// For the threads the app cannot do without: one that cannot be started ends the process.
void start_thread_or_abort(const char* name, std::function<void()> body);

}  // namespace larkspur::platform
