/*
 * Checks update and override addresses and applies the test-only environment overrides for the
 * updater source and for the delay before the automatic check. Each apply function returns the
 * start-up line to print, empty when nothing was given, and changes its target only once every
 * check has passed.
 */
#include "config/update_source.h"

#include <charconv>

namespace larkspur::config {

namespace {

bool given(const char* s) { return s && *s; }

}  // namespace

bool is_loopback_http(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    std::string_view rest = url.substr(scheme.size());
    for (char c : rest)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.size() < rest.size() && rest[authority.size()] != '/') return false;
    std::string_view host = authority.substr(0, authority.find(':'));
    if (host != "127.0.0.1" && host != "localhost") return false;
    if (host.size() == authority.size()) return true;
    std::string_view port = authority.substr(host.size() + 1);
    // Allowing at most five digits keeps n within unsigned before the range check.
    if (port.empty() || port.size() > 5) return false;
    unsigned n = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;  // also refuses "user@host" tricks after the colon
        n = n * 10 + unsigned(c - '0');
    }
    return n >= 1 && n <= 65535;
}

bool update_url_allowed(std::string_view url, bool loopback_http) {
    // https needs something after the scheme. Plain http is accepted only to loopback, and only
    // when the caller allows it.
    if (url.substr(0, 8) == "https://") return url.size() > 8;
    return loopback_http && is_loopback_http(url);
}

std::string apply_update_override(UpdaterSettings& s, bool automation, const char* endpoint, const char* pubkey) {
    if (!given(endpoint) && !given(pubkey)) return {};
    const std::string names = std::string(kUpdateEndpointEnv) + " / " + kUpdatePubkeyEnv;
    if (!automation) return "updater: " + names + " ignored: honoured only with --automation";
    if (given(endpoint) && !update_url_allowed(endpoint, true))
        return "updater: " + names + " ignored: the endpoint must be https or http to 127.0.0.1 or localhost: " +
               endpoint;
    std::string line = "updater: test override:";
    if (given(endpoint)) {
        // The endpoint list becomes this one address, and loopback_http follows it, so an https
        // override clears the flag.
        s.endpoints = {endpoint};
        s.loopback_http = is_loopback_http(endpoint);
        line += std::string(" endpoint ") + endpoint;
    }
    if (given(pubkey)) {
        s.pubkey = pubkey;
        line += " with a test public key";
    }
    return line;
}

std::string apply_update_check_delay_override(int& delay_ms, bool automation, const char* text) {
    if (!given(text)) return {};
    const std::string name = kUpdateCheckDelayEnv;
    if (!automation) return "updater: " + name + " ignored: honoured only with --automation";
    const std::string_view t(text);
    int n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole text must parse: "250ms" and "+5" fail to parse fully, and "-1" parses but is
    // below the range.
    if (ec != std::errc() || end != t.data() + t.size() || n < 0 || n > 60000)
        return "updater: " + name + " ignored: not a number of milliseconds from 0 to 60000: " + std::string(t);
    delay_ms = n;
    return "updater: test override: automatic check after " + std::to_string(n) + " ms";
}

}  // namespace larkspur::config
