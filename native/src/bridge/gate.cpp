/*
 * Decides which calls, shell commands and navigations the window accepts. is_own_page anchors both
 * admit and the navigation rule, and check_open_url vets every address sent to the user's own
 * program, from the shell-open command or from a navigation; host_of serves only that check. Gate
 * holds the expected seal and a reference to the permission tables, which must outlive it.
 */
#include "bridge/gate.h"

#include <cctype>

#include "config/app_config.h"

namespace larkspur::bridge {

bool is_own_page(std::string_view uri) {
    const std::string own = std::string(config::kAppOrigin) + "/";
    // The trailing slash in own means an address whose host merely begins with the origin's text
    // does not match.
    if (uri.rfind(own, 0) == 0) return true;
#if LARKSPUR_DEV_URL
    if (uri.rfind("http://localhost:3000/", 0) == 0) return true;
#endif
    return false;
}

namespace {

// The host of "//authority/...", without user information and port; empty when there is none.
std::string_view host_of(std::string_view after_slashes) {
    std::string_view authority = after_slashes.substr(0, after_slashes.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        // A bracketed IPv6 host comes back without its brackets ("[::1]:80" gives "::1"), or empty
        // when the ']' is missing.
        return close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

Status check_open_url(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return err("Not allowed to open this address: " + std::string(url));
    auto colon = url.find(':');
    std::string scheme;
    // No colon, or one at the start, leaves scheme empty, which matches no allowed scheme below.
    if (colon != std::string_view::npos && colon > 0)
        for (char c : url.substr(0, colon)) scheme += char(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view rest = colon == std::string_view::npos ? std::string_view{} : url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.rfind("//", 0) == 0 && !host_of(rest.substr(2)).empty()) return ok_status();
        if (rest.rfind("//", 0) == 0)
            return err("Not allowed to open this address (an http or https link needs a host): " + std::string(url));
    } else if ((scheme == "mailto" || scheme == "tel") && !rest.empty()) {
        return ok_status();
    }
    return err("Not allowed to open this address (only http, https, mailto and tel links): " + std::string(url));
}

Gate::Gate(const config::PermissionTables& permissions, std::string seal, std::string window_label)
    : permissions_(permissions), seal_(std::move(seal)), window_label_(std::move(window_label)) {}

Status Gate::admit(const Envelope& call, std::string_view page_uri) const {
    if (!is_own_page(page_uri))
        return err("Command " + call.cmd + " not allowed: only the application's own pages may call commands");
    // Every frame sees the message handler; only the main frame's transport holds the seal.
    bool same = !seal_.empty() && call.seal.size() == seal_.size();
    unsigned char diff = 0;
    // Every byte is compared, with no stop at the first difference; a length mismatch or an empty
    // configured seal refuses the call.
    for (size_t i = 0; same && i < seal_.size(); ++i) diff |= static_cast<unsigned char>(call.seal[i] ^ seal_[i]);
    if (!same || diff != 0)
        return err("Command " + call.cmd +
                   " not allowed: only the main frame of the application's own pages may call commands");
    return ok_status();
}

Status Gate::admit_shell_command(std::string_view key) const {
    return config::check_shell_command(permissions_, key, true, window_label_);
}

NavigationVerdict navigation_verdict(const Navigation& nav, bool automation, bool can_open_outside) {
    if (!nav.new_window) {
        if (is_own_page(nav.uri) || nav.uri == "about:blank" || nav.uri == "about:srcdoc")
            return NavigationVerdict::Load;
        // The driver opens its own test pages; nothing the page does takes the window elsewhere.
        if (automation && nav.host_started) return NavigationVerdict::Load;
    }
    if ((nav.kind == NavigationKind::LinkClicked || nav.user_gesture) && can_open_outside &&
        check_open_url(nav.uri).ok())
        return NavigationVerdict::OpenOutside;
    return NavigationVerdict::Refuse;
}

}  // namespace larkspur::bridge
