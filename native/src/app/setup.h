#pragma once
#include "platform/app.h"

namespace larkspur {

// Runs once on the main thread when the event loop is ready and the window "main" exists: starts the
// background threads and the first hotkey synchronisation. The app outlives every thread it starts.
void setup_app(platform::App& app);

}  // namespace larkspur
