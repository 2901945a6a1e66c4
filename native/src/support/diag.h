#pragma once
// One sink for the diagnostic lines of the core: standard output or standard error, one line at a time,
// flushed after each. Tests capture the lines instead.
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::diag {

// Writes the line and a line feed. Callable from any thread; lines never interleave.
void out(std::string_view line);
void err(std::string_view line);

// While one exists, lines are kept here instead of being written. Not nestable.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> out() const;
    std::vector<std::string> err() const;
    void clear();
};

}  // namespace larkspur::diag
