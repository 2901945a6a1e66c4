#pragma once
// Trust the desktop gives the process: posting and tapping input (accessibility) and reading the screen.
#include <memory>
#include <optional>
#include <string>

namespace larkspur::platform {

class Permissions {
public:
    virtual ~Permissions() = default;
    // Whether input may be posted and tapped; with prompt, the system may ask the user.
    virtual bool accessibility_trusted(bool prompt) = 0;
    virtual bool screen_capture_allowed() = 0;  // preflight, never prompts
    virtual bool request_screen_capture() = 0;  // may prompt; answers the state after asking
    // Why the system's privacy-settings panes cannot be opened here; none where they exist.
    virtual std::optional<std::string> privacy_panes_missing() const { return std::nullopt; }
};

}  // namespace larkspur::platform
