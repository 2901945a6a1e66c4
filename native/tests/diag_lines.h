#pragma once
// Tests that check the diagnostic lines a piece of code writes.
#include <memory>
#include <string>

#include "support/diag.h"

namespace larkspur::testing {

// Starts collecting; captured_lines() returns what was written since, each line followed by a line feed.
inline std::unique_ptr<diag::Capture>& line_capture() {
    static std::unique_ptr<diag::Capture> capture;
    return capture;
}
inline void capture_lines() { line_capture() = std::make_unique<diag::Capture>(); }
inline std::string captured_lines() {
    std::string s;
    for (const std::string& l : line_capture()->out()) s += l + "\n";
    line_capture().reset();
    return s;
}

}  // namespace larkspur::testing
