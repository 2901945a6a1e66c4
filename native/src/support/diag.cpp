/*
 * Sends diagnostic lines to standard output or error, or, while a Capture lives, into two
 * in-memory lists; one lazily built sink, guarded by a single mutex, holds the capture flag and
 * both lists for the writers and the Capture methods alike.
 */
#include "support/diag.h"

#include <cstdio>
#include <mutex>

namespace larkspur::diag {

namespace {

struct Sink {
    std::mutex mu;
    bool capturing = false;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

Sink& sink() {
    static Sink s;
    return s;
}

void write(std::string_view line, bool to_err) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mu);
    // Everything happens under the sink's mutex, so a line, its line feed and the flush never mix
    // with another thread's line.
    if (s.capturing) {
        (to_err ? s.err : s.out).emplace_back(line);
        return;
    }
    FILE* f = to_err ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

}  // namespace

void out(std::string_view line) { write(line, false); }
void err(std::string_view line) { write(line, true); }

// The lists are cleared here and again on destruction, so a Capture only ever returns lines
// written while it existed.
Capture::Capture() {
    std::lock_guard<std::mutex> lock(sink().mu);
    sink().capturing = true;
    sink().out.clear();
    sink().err.clear();
}

Capture::~Capture() {
    std::lock_guard<std::mutex> lock(sink().mu);
    sink().capturing = false;
    sink().out.clear();
    sink().err.clear();
}

std::vector<std::string> Capture::out() const {
    std::lock_guard<std::mutex> lock(sink().mu);
    return sink().out;
}

std::vector<std::string> Capture::err() const {
    std::lock_guard<std::mutex> lock(sink().mu);
    return sink().err;
}

void Capture::clear() {
    std::lock_guard<std::mutex> lock(sink().mu);
    sink().out.clear();
    sink().err.clear();
}

}  // namespace larkspur::diag
