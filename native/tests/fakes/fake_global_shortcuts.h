#pragma once
// A global-shortcut facility in memory: keeps the registered chords in order, can refuse chosen chords or
// the clearing, and presses and releases chords on request.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_shortcuts.h"

namespace larkspur::testing {

class FakeShortcuts : public platform::GlobalShortcuts {
public:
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
        if (auto it = refused.find(text); it != refused.end()) return err(it->second);
        if (handlers.count(text)) return err(text + " is already registered");
        chords.push_back(text);
        handlers[text] = std::move(handler);
        return ok_status();
    }

    // Calls the chord's handler as the facility would; false when the chord is not registered.
    bool send(const std::string& chord_text, platform::ShortcutState state) {
        platform::ShortcutHandler h;
        {
            std::lock_guard<std::mutex> g(lock);
            auto it = handlers.find(chord_text);
            if (it == handlers.end()) return false;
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
    int clears = 0;
};

}  // namespace larkspur::testing
