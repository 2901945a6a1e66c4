/*
 * Supplies the default ThreadStarter, which detaches one std::thread per body, and the free
 * functions that route through the installed starter or, with none installed, a detached-thread
 * one.
 */
#include "platform/threads.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/backend.h"

namespace larkspur::platform {
namespace {

class DetachedThreads : public ThreadStarter {
public:
    Status start(const char*, std::function<void()> body) override {
        // std::thread throws std::system_error when no thread can be made; that becomes the error.
        try {
            std::thread(std::move(body)).detach();
        } catch (const std::system_error& e) {
            return err(e.what());
        }
        return ok_status();
    }
};

std::shared_ptr<ThreadStarter> starter() {
    return installed_or_portable<ThreadStarter>(make_detached_thread_starter);
}

}  // namespace

std::shared_ptr<ThreadStarter> make_detached_thread_starter() { return std::make_shared<DetachedThreads>(); }

Status start_thread(const char* name, std::function<void()> body) { return starter()->start(name, std::move(body)); }

void start_thread_or_abort(const char* name, std::function<void()> body) {
    if (start_thread(name, std::move(body)).ok()) return;
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
}

}  // namespace larkspur::platform
