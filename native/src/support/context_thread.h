#pragma once
#include <cstddef>
#include <functional>

namespace larkspur {

// 8 MiB: the application context is built on a thread with exactly this stack.
constexpr std::size_t kContextThreadStack = 8388608;

// Runs fn on a new thread with exactly `stack_bytes` of stack and waits for it to end. A thread that cannot be
// created ends the process with "unable to create thread with 8MiB stack".
void run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> fn);

}  // namespace larkspur
