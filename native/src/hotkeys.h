#pragma once
// Global hotkeys of the workflows.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app.h"
#include "platform/global_shortcuts.h"
#include "support/result.h"
#include "types/workflow.h"

namespace larkspur {

namespace capture {
struct CaptureState;
}

// A press within this many milliseconds of the last firing of any hotkey fires nothing.
inline constexpr int64_t kHotkeyDebounceMs = 600;
inline constexpr int64_t kNeverFired = std::numeric_limits<int64_t>::min();

// What the handler asks of the world besides the clock (whose monotonic reading is the debounce's). An
// empty member means the real one: frontmost_app_name.
struct HotkeyEnvironment {
    std::function<std::optional<std::string>()> frontmost_app_name;
};

// What the handlers of every chord share: the debounce across all hotkeys, and the coordinate capture
// whose arming silences them. The set-up owns one; a test makes its own.
struct HotkeyFiring {
    explicit HotkeyFiring(const capture::CaptureState& c, HotkeyEnvironment e = {})
        : capture(c), env(std::move(e)) {}
    const capture::CaptureState& capture;
    const HotkeyEnvironment env;
    // The handler's monotonic reading at the last firing (the start of the debounce window); kNeverFired
    // until the first one.
    std::atomic<int64_t> LAST_HOTKEY_FIRE_MS{kNeverFired};
};

// Registers the hotkeys of the saved workflows, keeping the chords that did not change. Called at
// start-up, from the file.
Status sync_global_shortcuts(platform::App& app, HotkeyFiring& firing);
// After a save: the list just written is what the file now holds, so it is registered without reading
// the file back.
Status sync_saved_shortcuts(platform::App& app, HotkeyFiring& firing, const std::vector<SavedWorkflow>& saved);

// What one registered chord's handler knows of a workflow, copied at registration.
struct HotkeyBinding {
    std::string scope;
    std::string name;
    std::string id;
    std::optional<std::string> appName;
};

// The key-code name a hotkey asks for (aliases resolved), or none when it names no known key.
std::optional<std::string> hotkey_code_name(const WorkflowHotkey& hotkey);
// The chord of an enabled-or-not hotkey, or none when its key is unknown.
std::optional<platform::Chord> hotkey_chord(const WorkflowHotkey& hotkey);
// A known key-code name (or second name) mapped to its canonical name.
std::optional<std::string_view> canonical_key_code(std::string_view name);
// The key-code name a hotkey's key text maps to, before the look-up; none skips the workflow.
std::optional<std::string> code_from_key(std::string_view raw_key);

// sync_global_shortcuts with the load result and the facility given.
Status sync_shortcuts_with(const Result<std::vector<SavedWorkflow>>& loaded, platform::GlobalShortcuts& facility,
                           platform::App& app, HotkeyFiring& firing);

// The handler of one chord: the bindings that share it, in list order; the first whose scope matches fires.
void try_fire_workflow_hotkeys(const std::vector<HotkeyBinding>& bindings, HotkeyFiring& firing, platform::App& app,
                               const platform::ShortcutEvent& event);

}  // namespace larkspur
