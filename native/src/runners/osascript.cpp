/*
 * Runs one osascript -e invocation through run_process and turns its outcome into an OsascriptRun,
 * with both streams made valid UTF-8.
 */
#include "runners/osascript.h"

#include <chrono>

#include "platform/process.h"
#include "text/utf8.h"

namespace larkspur {
namespace {

constexpr std::chrono::milliseconds kQueryTimeout{5000};

}  // namespace

Result<OsascriptRun> run_osascript(const std::string& script, OsascriptLimit limit) {
    platform::ProcessOptions options;
    // Only queries get the 5000 ms limit; with none the script runs unbounded.
    if (limit == OsascriptLimit::query) options.timeout = kQueryTimeout;
    auto run = TRY(platform::run_process({"osascript", "-e", script}, options));
    return OsascriptRun{run.success(), run.timed_out, text::from_utf8_lossy(run.out), text::from_utf8_lossy(run.err)};
}

}  // namespace larkspur
