#pragma once
// The application handle that command bodies and background threads receive from the shell.
// The Linux shell (GTK + WebKit) implements it; tests use a recording fake.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::platform {

class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    // Each returns whether the window system accepted the request.
    virtual bool unminimize() = 0;
    virtual bool show() = 0;
    virtual bool set_always_on_top(bool on) = 0;
    virtual bool set_focus() = 0;
    // Brings the whole application in front of the one the user works in.
    virtual void activate_application() = 0;
};

class App {
public:
    virtual ~App() = default;

    // Hands an event to every web view. Callable from any thread; never waits for the main thread.
    // The name has been checked and the payload is compact JSON text (see bridge/emit.h).
    virtual void deliver_event(const std::string& name, const std::string& payload_json) = 0;

    // The per-user application data directory (not created here).
    virtual Result<std::filesystem::path> app_data_dir() const = 0;

    // The window with this label, or null.
    virtual Window* window(std::string_view label) = 0;

    // Runs fn on the main thread, soon; fire-and-forget.
    virtual void run_on_main(std::function<void()> fn) = 0;

    // Whether the application's own window has the keyboard focus. Any thread.
    virtual bool own_window_focused() { return false; }
    // The value of a script (an expression giving a string) evaluated in the window's page, in a world of
    // its own; none when there is no page or it did not answer within `limit`. Never from the main thread.
    virtual std::optional<std::string> evaluate_in_page(const std::string& script, std::chrono::milliseconds limit) {
        (void)script;
        (void)limit;
        return std::nullopt;
    }
};

}  // namespace larkspur::platform
