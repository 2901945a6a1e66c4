/*
 * Registers the saved workflows' hotkeys with the platform's global shortcut facility and decides,
 * on each press, which workflow fires. register_workflows groups the enabled hotkeys by chord and
 * gives the facility one handler per chord, each holding a shared list of its bindings, then logs
 * each workflow whose chord was refused or failed. The handler drops releases, presses while
 * coordinate capture is armed, and presses inside the debounce window; it then fires the first
 * binding that is global or whose app name matches the frontmost application. Both sync entry
 * points hold g_sync_lock, and every handler shares one HotkeyFiring, so the debounce spans all
 * chords.
 */
#include "hotkeys.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "bridge/emit.h"
#include "commands/automation/capture.h"
#include "runners/frontmost.h"
#include "store/workflow_store.h"
#include "keys/keys.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "support/diag.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

// Each modifier is lower-cased before its alias is looked up and the flags are ORed, so ["Shift",
// "shift"] gives the same flags as ["shift"], and the order of modifiers never changes the chord.
uint64_t modifier_flags(const std::vector<std::string>& modifiers) {
    uint64_t flags = 0;
    for (const std::string& m : modifiers) flags |= keys::modifier_flag_of_alias(text::to_lower(m));
    return flags;
}

// "Global" and "GLOBAL" count as well; any other scope fires only through app_matches.
bool is_global_scope(std::string_view scope) { return text::equals_ignore_ascii_case(scope, "global"); }

// Whether the binding's application is the frontmost one; front is asked at most once per press.
bool app_matches(const HotkeyBinding& b, std::optional<std::optional<std::string>>& front,
                 const HotkeyEnvironment& env) {
    // A binding with no app name, or one made only of white space, never matches, and the
    // frontmost application is then not asked.
    if (!b.appName || text::trim(*b.appName).empty()) return false;
    // The outer optional records whether this press has asked yet and the inner one holds the
    // answer, so several app-scoped bindings on one chord cost one query; the environment's
    // function, when set, stands in for frontmost_app_name.
    if (!front) front = env.frontmost_app_name ? env.frontmost_app_name() : frontmost_app_name();
    // With no frontmost name, no app-scoped binding can match.
    if (!*front) return false;
    const std::string want = text::to_lower(text::trim(*b.appName));
    const std::string have = text::to_lower(text::trim(**front));
    if (want.empty() || have.empty()) return false;
    // The match ignores case and accepts a substring in either direction: want "code" matches have
    // "visual studio code", and want "visual studio code" matches have "code".
    return want == have || have.find(want) != std::string::npos || want.find(have) != std::string::npos;
}

// Storing `now` starts the debounce window for every chord, because all handlers share `firing`;
// the emit result is discarded, so a press whose event could not be sent still counts as a firing.
void fire(const HotkeyBinding& b, int64_t now, HotkeyFiring& firing, platform::App& app) {
    firing.LAST_HOTKEY_FIRE_MS.store(now);
    diag::out(fmt::format("[Hotkey] Firing workflow '{}' ({}) scope={}", b.name, b.id, b.scope));
    (void)emit(app, "hotkey-fired", write_fired_payload_compact({b.id, b.name}));
}

}  // namespace

// A non-blank code wins over the key text, which is translated only when the code is blank (key
// "a" becomes "KeyA"); either way the name must pass canonical_key_code or the hotkey has no name.
std::optional<std::string> hotkey_code_name(const WorkflowHotkey& hotkey) {
    std::string_view code = text::trim(hotkey.code);
    std::optional<std::string> name = code.empty() ? code_from_key(hotkey.key) : std::string(code);
    if (!name) return std::nullopt;
    auto canonical = canonical_key_code(*name);
    if (!canonical) return std::nullopt;
    return std::string(*canonical);
}

// The enabled flag is not consulted here; register_workflows skips disabled hotkeys itself.
std::optional<platform::Chord> hotkey_chord(const WorkflowHotkey& hotkey) {
    auto name = hotkey_code_name(hotkey);
    if (!name) return std::nullopt;
    return platform::Chord{modifier_flags(hotkey.modifiers), std::move(*name)};
}

namespace {

// One call replaces the facility's whole shortcut set, and the status returned is always ok:
// refused and failed chords are only logged, per workflow, after the facility answers.
Status register_workflows(const std::vector<SavedWorkflow>& workflows, platform::GlobalShortcuts& facility,
                          platform::App& app, HotkeyFiring& firing) {

    // Workflows sharing a chord share one registration; its handler tries their bindings in list order.
    // A chord already held by a global binding takes no later binding: that one could never fire.
    struct Group {
        // The key this group is found by; two workflows share a group exactly when their chords
        // compare equal.
        platform::Chord chord;
        // Kept in the order the workflows are listed, so list order decides which binding fires
        // first.
        std::vector<HotkeyBinding> bindings;
        // Set once any member is global; a global binding fires on every press, so later bindings
        // in the list would never be reached. Example: A (app "Code"), B (global), C (global) on
        // one chord give the group [A, B] with C refused; a press fires A when Code is frontmost
        // and B otherwise.
        bool has_global = false;
    };
    // Groups are numbered in order of first appearance, and that number is also the index into the
    // facility's answer below.
    std::vector<Group> groups;
    // Per workflow: its group, or -1; and whether it was refused behind a global binding.
    std::vector<int> group_of(workflows.size(), -1);
    // Marks workflows refused behind a global binding, so the report below can name them apart
    // from registration failures.
    std::vector<bool> duplicate(workflows.size(), false);
    for (size_t i = 0; i < workflows.size(); ++i) {
        const SavedWorkflow& w = workflows[i];
        // A workflow without a hotkey, or with a disabled one, keeps group -1 and is neither
        // registered nor reported.
        if (!w.hotkey || !w.hotkey->enabled) continue;
        auto chord = hotkey_chord(*w.hotkey);
        // An unknown key is skipped without a message.
        if (!chord) continue;
        HotkeyBinding binding{w.hotkey->scope, w.name, w.id, w.hotkey->appName};
        // Groups never repeat a chord, so at most one index matches.
        int g = -1;
        for (size_t k = 0; k < groups.size(); ++k)
            if (groups[k].chord == *chord) g = static_cast<int>(k);
        if (g < 0) {
            groups.emplace_back();
            groups.back().chord = *chord;
            g = static_cast<int>(groups.size() - 1);
        } else if (groups[g].has_global) {
            duplicate[i] = true;
            continue;
        }
        // Computed before the push so that a global binding is itself kept and only the bindings
        // after it are refused.
        groups[g].has_global = groups[g].has_global || is_global_scope(binding.scope);
        groups[g].bindings.push_back(std::move(binding));
        group_of[i] = g;
    }

    // The handlers keep raw pointers, so `app` and `firing` must outlive the registrations made
    // here.
    std::vector<platform::ShortcutBinding> wanted;
    platform::App* target = &app;
    HotkeyFiring* shared = &firing;
    for (Group& group : groups) {
        // The bindings are moved out of the group into one immutable list that every copy of the
        // handler shares.
        auto bindings = std::make_shared<const std::vector<HotkeyBinding>>(std::move(group.bindings));
        wanted.push_back({group.chord, [bindings, target, shared](const platform::ShortcutEvent& event) {
                              try_fire_workflow_hotkeys(*bindings, *shared, *target, event);
                          }});
    }
    // Chords that stay keep their registration and only change bindings, so a press during a save fires.
    const platform::ShortcutSetOutcome outcome = facility.set_shortcuts(std::move(wanted));
    // A failure to release the old set is logged and the sync goes on to report the new
    // registrations.
    if (!outcome.released)
        diag::out(fmt::format("[Hotkey] Failed to clear old shortcuts: {}", outcome.released.error()));

    for (size_t i = 0; i < workflows.size(); ++i) {
        const SavedWorkflow& w = workflows[i];
        if (duplicate[i]) {
            // `duplicate` is set only after a chord was found for this hotkey, so both are present
            // here.
            auto chord = hotkey_chord(*w.hotkey);
            diag::out(fmt::format("[Hotkey] Failed to register workflow shortcut for '{}': {} is already registered",
                                   w.name, platform::chord_text(*chord)));
            continue;
        }
        if (group_of[i] < 0) continue;
        // Reads the facility's answer by group number, relying on it to answer one status per
        // wanted binding in the order given.
        const Status& registered = outcome.registered.at(static_cast<size_t>(group_of[i]));
        if (!registered)
            diag::out(fmt::format("[Hotkey] Failed to register workflow shortcut for '{}': {}", w.name, registered.error()));
    }

    // The count is of all workflows given, including those with no hotkey at all.
    diag::out(fmt::format("[Hotkey] Synced global shortcuts for {} workflow(s)", workflows.size()));
    return ok_status();
}

// Start-up and a save may synchronise at once: each read-and-register runs whole, so the last list
// registered is the newest file's.
std::mutex g_sync_lock;

}  // namespace

// When loading failed, nothing is registered, so the previous shortcuts stay in place; this
// function takes no lock, which the two sync functions below take.
Status sync_shortcuts_with(const Result<std::vector<SavedWorkflow>>& loaded, platform::GlobalShortcuts& facility,
                           platform::App& app, HotkeyFiring& firing) {
    if (!loaded) return err("load_workflows: " + loaded.error());
    return register_workflows(*loaded, facility, app, firing);
}

// The lock covers both the read and the registration, so a save that finishes during start-up
// cannot be overwritten by an older read.
Status sync_global_shortcuts(platform::App& app, HotkeyFiring& firing) {
    std::lock_guard<std::mutex> serial(g_sync_lock);
    return sync_shortcuts_with(load_workflows(app), *platform::Backend<platform::GlobalShortcuts>::get(), app, firing);
}

// The list just saved is registered directly, under the same lock as a start-up read.
Status sync_saved_shortcuts(platform::App& app, HotkeyFiring& firing, const std::vector<SavedWorkflow>& saved) {
    std::lock_guard<std::mutex> serial(g_sync_lock);
    return register_workflows(saved, *platform::Backend<platform::GlobalShortcuts>::get(), app, firing);
}

// Runs on every press of a chord; the checks go from cheapest to costliest, and the frontmost
// application is asked only once a binding needs it.
void try_fire_workflow_hotkeys(const std::vector<HotkeyBinding>& bindings, HotkeyFiring& firing, platform::App& app,
                               const platform::ShortcutEvent& event) {
    // Every state other than Released counts as a press.
    if (event.state == platform::ShortcutState::Released) return;
    // While the coordinate capture is armed the press belongs to it, and no workflow fires.
    if (firing.capture.COORDINATE_CAPTURE_ARMED.load()) return;
    const int64_t now = platform::monotonic_ms();
    const int64_t last = firing.LAST_HOTKEY_FIRE_MS.load();
    // kNeverFired is tested first because now minus the minimum int64 would overflow. Example:
    // last firing at 1000 ms, press at 1500 ms gives 500 < 600 and is ignored; a press at 1600 ms
    // fires.
    if (last != kNeverFired && now - last < kHotkeyDebounceMs) return;
    // Empty until app_matches first asks for the frontmost application during this press.
    std::optional<std::optional<std::string>> front;
    // The return after the first match means one press fires at most one workflow.
    for (const HotkeyBinding& b : bindings) {
        if (is_global_scope(b.scope) || app_matches(b, front, firing.env)) {
            fire(b, now, firing, app);
            return;
        }
    }
}

}  // namespace larkspur
