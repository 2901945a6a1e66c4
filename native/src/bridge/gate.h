#pragma once
// What may reach the native side and where the window may go: the caller of a command (the main frame of
// the application's own page), the shell-command allowlist, the addresses shell open takes, and the
// navigation rule of the window.
#include <string>
#include <string_view>

#include "bridge/envelope.h"
#include "config/permissions.h"
#include "support/result.h"

namespace larkspur::bridge {

// larkspur://localhost/... (and the development server in development builds).
bool is_own_page(std::string_view uri);

// http and https addresses with a host, mailto and tel; the scheme compared case-insensitively.
Status check_open_url(std::string_view url);

class Gate {
public:
    // seal: the value the transport of the main frame signs each call with; no other frame can read it.
    Gate(const config::PermissionTables& permissions, std::string seal, std::string window_label);

    // The call came from the main frame of one of the application's own pages (page_uri: the address the
    // window shows).
    Status admit(const Envelope& call, std::string_view page_uri) const;
    // The shell command is granted to this page and window.
    Status admit_shell_command(std::string_view key) const;

private:
    const config::PermissionTables& permissions_;
    std::string seal_;
    std::string window_label_;
};

enum class NavigationKind { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct Navigation {
    std::string uri;
    NavigationKind kind = NavigationKind::Other;
    bool user_gesture = false;
    // Started by the shell's host rather than by the page: our own first load, or the driver's.
    bool host_started = false;
    // Asks for a window of its own (target=_blank, window.open): there is only the one.
    bool new_window = false;
};

enum class NavigationVerdict {
    Load,         // the window (or its frame) goes there
    Refuse,       // it stays where it is
    OpenOutside,  // it stays, and the address opens in the user's own program
};

// automation: the driver may load pages of any origin; can_open_outside: the shell plug-in is registered.
NavigationVerdict navigation_verdict(const Navigation& nav, bool automation, bool can_open_outside);

}  // namespace larkspur::bridge
