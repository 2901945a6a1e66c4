#pragma once
// Global hotkeys of the workflows.
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

// Re-registers the hotkey of every saved workflow. Called at start-up and after every save.
Status sync_global_shortcuts(platform::App& app);

}  // namespace larkspur
