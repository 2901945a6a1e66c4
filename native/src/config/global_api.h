#pragma once
#include <vector>

#include "config/app_config.h"

namespace larkspur::config {

// The page API, one script per module: core (invoke, events, app), global-shortcut, process, shell, updater.
// Together they build `window.__LARKSPUR__` over the internal transport `window.__LARKSPUR_IPC__`.
std::vector<InjectedScript> global_api_scripts();

// What the shell injects into the main frame of its own pages, in order: the transport, the global API (the
// five scripts above in one), the link handler.
std::vector<InjectedScript> injected_scripts();

// Where the transport's source holds the seal it signs each call with (see seal_injected_scripts).
inline constexpr const char* kCallSealSlot = "@LARKSPUR_CALL_SEAL@";

// The name of the script message handler the transport posts to.
inline constexpr const char* kIpcHandlerName = "larkspur";

}  // namespace larkspur::config
