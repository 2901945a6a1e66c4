#pragma once
#include "commands/automation/capture.h"
#include "commands/mod.h"
#include "commands/recorder/state.h"
#include "commands/web.h"
#include "hotkeys.h"
#include "platform/app.h"

namespace larkspur {

// What the set-up owns: made before the shell runs, alive until the process ends (its threads hold it).
struct AppParts {
    recorder::Recorder recorder;
    WebLoad web_load;
    capture::CaptureState capture;
    HotkeyFiring hotkeys{capture};
    Services services{recorder, web_load, capture};
};

// Runs once on the main thread when the event loop is ready and the window "main" exists: starts the
// background threads and the first hotkey synchronisation. The app and the parts outlive every thread
// it starts.
void setup_app(platform::App& app, AppParts& parts);

}  // namespace larkspur
