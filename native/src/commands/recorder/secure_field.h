#pragma once
// Whether the focused field is a secure (password) field: asked per focus, so that typed text waits for the
// answer about the field it was typed in.
#include <optional>
#include <string>

#include "commands/recorder/state.h"
#include "platform/app.h"

namespace larkspur::recorder {

void note_focus_moved(Recorder& rec);
// Runs the secure-field query for the frontmost application and stores its answer.
void query_secure_field(Recorder& rec, platform::App& app);

// Asks whether the focused element of app_name is a secure field: our own page when our window has the
// focus, the accessibility query, and in a browser the page probe. A browser where neither the bus nor
// the page can tell counts as secure.
SecureCheck::State ask_secure_field(platform::App& app, const std::optional<std::string>& app_name);
// The check for text typed now: the running one of this focus, a new one (asked on the input pool) when
// the focus moved since the last answer, or none. A check that cannot be asked counts as unknown.
std::shared_ptr<SecureCheck> secure_check_for_typing(Recorder& rec, platform::App& app,
                                                     const std::optional<std::string>& app_name);

// True while a check is queued or running (tests wait for it to end).
bool secure_checks_running(Recorder& rec);

}  // namespace larkspur::recorder
