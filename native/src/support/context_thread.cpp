/*
 * Runs a function on a new thread with a chosen stack size and blocks until it ends; failing to
 * set up or start that thread prints a fixed message to standard error and aborts.
 */
#include "support/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

namespace larkspur {

namespace {
[[noreturn]] void fatal(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::abort();
}

void* trampoline(void* arg) {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
}
}  // namespace

void run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> fn) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) fatal("unable to create thread with 8MiB stack");
    pthread_t t;
    // fn stays on this frame and only its address goes to the thread; pthread_join below keeps the
    // frame alive until the thread is done with it.
    bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 && pthread_create(&t, &attr, trampoline, &fn) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) fatal("unable to create thread with 8MiB stack");
    pthread_setname_np(t, "app-context");
    pthread_join(t, nullptr);
}

}  // namespace larkspur
