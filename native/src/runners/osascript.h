#pragma once
// The one place the core starts osascript.
#include <string>

#include "support/result.h"

namespace larkspur {

// An internal query (frontmost application, Automation probe, the recorder's questions) must not hang
// its caller; a script a person asked for runs as long as it takes.
enum class OsascriptLimit { none, query };

struct OsascriptRun {
    bool ok = false;         // exited with code 0
    bool timed_out = false;  // stopped at the query limit
    std::string out;         // standard output, invalid UTF-8 as U+FFFD
    std::string err;         // standard error, likewise
};

// osascript -e script. The error is why osascript could not start.
Result<OsascriptRun> run_osascript(const std::string& script, OsascriptLimit limit = OsascriptLimit::none);

}  // namespace larkspur
