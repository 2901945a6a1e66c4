#pragma once
// The road of every recorded event: idle gaps, the order behind typed text that waits for its secure-field
// answer, the live event to the page and the hand-over to the session's writer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/recorder/records.h"
#include "commands/recorder/state.h"
#include "platform/app.h"

namespace larkspur::recorder {

// Records what waits on answered checks, in order; at `now_ms` a check older than the limit counts as
// unknown, and `force` counts every pending one so.
void release_held_events(Recorder& rec, platform::App& app, int64_t now_ms, bool force = false);
// Waits until nothing is held; false after the limit.
bool wait_until_nothing_held(Recorder& rec, std::chrono::milliseconds limit);

// Events are published in the order they are recorded; while typed text waits for its secure-field
// answer, everything recorded after it waits behind it.
void record_event(Recorder& rec, platform::App& app, RecordingEvent event);
void publish_recording_event(Recorder& rec, platform::App& app, const RecordingEvent& event);
// `at`: the time of the input that ends the text (so the text never comes after it in time); else now.
void flush_text_input(Recorder& rec, platform::App& app, std::optional<int64_t> at = std::nullopt);
std::optional<std::string> browser_name_for_app(const std::string& app_name);

}  // namespace larkspur::recorder
