#pragma once
// Runs a program to completion: argv[0] is looked up on PATH, no shell in between. The child gets /dev/null
// as stdin, default SIGPIPE handling and an empty signal mask, and none of our descriptors.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

namespace larkspur::platform {

struct ProcessOutput {
    std::string out;         // raw bytes of stdout
    std::string err;         // raw bytes of stderr
    int exit_code = -1;      // when it exited normally
    int term_signal = 0;     // when a signal ended it
    bool timed_out = false;  // killed by us after the time-out
    bool capped = false;     // killed by us when its output passed max_output

    // Exited normally with code 0.
    bool success() const { return term_signal == 0 && !timed_out && !capped && exit_code == 0; }
};

struct ProcessOptions {
    // None: wait as long as it takes. When it passes, the child is killed and the run fails.
    std::optional<std::chrono::milliseconds> timeout;
    // The child writes to our own stdout and stderr instead of pipes, and only its exit is waited for: for
    // a launcher whose program may keep the pipes open long after it has exited (out and err stay empty;
    // no time-out then).
    bool inherit_output = false;
    // Bytes of stdout and stderr together that are kept at most. Past it the child runs in a process group
    // of its own, which is killed whole, so nothing it started goes on writing.
    std::optional<size_t> max_output;
};

// A start failure (program missing, not executable, no resources) is the error, as text::os_error_text
// of its errno ("No such file or directory (os error 2)"), and so is an argument holding a NUL character,
// which a program could only receive cut short (kNulArgumentError); every other outcome, including a
// failing child, is a ProcessOutput.
inline constexpr const char* kNulArgumentError = "a text holds a NUL character, which cannot be passed to a program";
Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace larkspur::platform
