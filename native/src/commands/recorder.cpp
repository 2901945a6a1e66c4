// The session recorder is not built yet: each command answers so.
#include "commands/recorder.h"

namespace larkspur {

namespace {
Err missing(const char* name) { return err(std::string(name) + ": not available in this build"); }
}  // namespace

Result<JsonText> get_recording_session(platform::App&, const std::string&) { return missing("get_recording_session"); }
Result<JsonText> stop_session_recording(platform::App&) { return missing("stop_session_recording"); }
Result<JsonText> start_session_recording(platform::App&) { return missing("start_session_recording"); }
Result<JsonText> list_recording_sessions(platform::App&) { return missing("list_recording_sessions"); }
Status delete_recording_session(platform::App&, const std::string&) { return missing("delete_recording_session"); }

// No recorder threads exist yet.
void ensure_recorder_threads(platform::App&) {}

}  // namespace larkspur
