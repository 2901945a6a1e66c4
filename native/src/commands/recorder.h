#pragma once
#include <string>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

namespace recorder {
struct Recorder;
}

// Reading needs no recorder: only the files.
Result<JsonText> get_recording_session(platform::App& app, const std::string& session_id);
Result<JsonText> stop_session_recording(recorder::Recorder& rec, platform::App& app);
Result<JsonText> start_session_recording(recorder::Recorder& rec, platform::App& app);
Result<JsonText> list_recording_sessions(platform::App& app);
Status delete_recording_session(recorder::Recorder& rec, platform::App& app, const std::string& session_id);

// Starts the recorder's tap and poller threads unless they run already; the error when one cannot start.
Status ensure_recorder_threads(recorder::Recorder& rec, platform::App& app);

}  // namespace larkspur
