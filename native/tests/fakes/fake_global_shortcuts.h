/*
 * Keeps each registered chord as its chord_text in the chords vector, with its handler in the
 * handlers map under the same key. unregister_all, register_shortcut and set_shortcuts change both
 * containers together under one mutex, so they always hold the same keys. send, press and release
 * find a handler and call it. The clears and sets counters and the released list let a test check
 * what the code under test asked for.
 */
#pragma once
// A global-shortcut facility in memory: keeps the registered chords in order, can refuse chosen chords or
// the clearing, and presses and releases chords on request.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_shortcuts.h"

namespace larkspur::testing {

class FakeShortcuts : public platform::GlobalShortcuts {
public:
    // clears is counted before clear_error is checked, so a refused clearing still shows up, and
    // it leaves every chord and handler in place.
    Status unregister_all() override {
        std::lock_guard<std::mutex> g(lock);
        ++clears;
        if (clear_error) return err(*clear_error);
        chords.clear();
        handlers.clear();
        return ok_status();
    }

    Status register_shortcut(const platform::Chord& chord, platform::ShortcutHandler handler) override {
        std::lock_guard<std::mutex> g(lock);
        const std::string text = platform::chord_text(chord);
        // A refused chord fails before the duplicate check. A second registration of the same
        // chord fails and keeps the first handler.
        if (auto it = refused.find(text); it != refused.end()) return err(it->second);
        if (handlers.count(text)) return err(text + " is already registered");
        chords.push_back(text);
        handlers[text] = std::move(handler);
        return ok_status();
    }

    // Works in two passes: first it lets go of the registered chords not in wanted, keeping the
    // rest in order; then it rebinds or adds each wanted chord, giving one status per binding.
    // Example: chords {A,B}, wanted {B,C}: A is released, B gets the new handler, C is appended,
    // so chords end as {B,C} and registered holds {ok, ok}.
    platform::ShortcutSetOutcome set_shortcuts(std::vector<platform::ShortcutBinding> wanted) override {
        platform::ShortcutSetOutcome outcome;
        std::lock_guard<std::mutex> g(lock);
        ++sets;
        std::vector<std::string> texts;
        for (const auto& w : wanted) texts.push_back(platform::chord_text(w.chord));
        for (auto it = chords.begin(); it != chords.end();) {
            if (std::find(texts.begin(), texts.end(), *it) != texts.end()) {
                ++it;
                continue;
            }
            // With release_error set, every unwanted chord stays registered and outcome.released
            // carries the error.
            if (release_error) {
                outcome.released = err(*release_error);
                ++it;
                continue;
            }
            released.push_back(*it);
            handlers.erase(*it);
            it = chords.erase(it);
        }
        for (size_t i = 0; i < wanted.size(); ++i) {
            const std::string& text = texts[i];
            // A chord that is already held keeps its place and is never checked against refused. A
            // chord listed twice in wanted lands here the second time and replaces the handler.
            if (handlers.count(text)) {
                handlers[text] = std::move(wanted[i].handler);
                outcome.registered.push_back(ok_status());
            } else if (auto r = refused.find(text); r != refused.end()) {
                outcome.registered.push_back(err(r->second));
            } else {
                chords.push_back(text);
                handlers[text] = std::move(wanted[i].handler);
                outcome.registered.push_back(ok_status());
            }
        }
        return outcome;
    }

    // Calls the chord's handler as the facility would; false when the chord is not registered.
    bool send(const std::string& chord_text, platform::ShortcutState state) {
        platform::ShortcutHandler h;
        {
            std::lock_guard<std::mutex> g(lock);
            auto it = handlers.find(chord_text);
            if (it == handlers.end()) return false;
            // The handler is copied under the lock and called after it is released, so a handler
            // that calls back into this fake does not deadlock on the non-recursive mutex.
            h = it->second;
        }
        h(platform::ShortcutEvent{state});
        return true;
    }
    bool press(const std::string& chord_text) { return send(chord_text, platform::ShortcutState::Pressed); }
    bool release(const std::string& chord_text) { return send(chord_text, platform::ShortcutState::Released); }

    std::mutex lock;
    std::vector<std::string> chords;  // registered, in order, as chord_text
    std::map<std::string, platform::ShortcutHandler> handlers;
    std::map<std::string, std::string> refused;  // chord_text -> error text
    std::optional<std::string> clear_error;
    std::optional<std::string> release_error;  // refuses to let go of any chord
    int clears = 0;
    int sets = 0;
    std::vector<std::string> released;  // let go of by set_shortcuts, in order
};

}  // namespace larkspur::testing
