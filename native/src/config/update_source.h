#pragma once
// Where updates may come from. Release builds fetch over https only; whole-app tests point the updater at
// a loopback server signed with a throw-away key, and only in a window driven by WebDriver.
#include <string>
#include <string_view>

#include "config/app_config.h"

namespace larkspur::config {

inline constexpr const char* kUpdateEndpointEnv = "LARKSPUR_UPDATE_ENDPOINT";
inline constexpr const char* kUpdatePubkeyEnv = "LARKSPUR_UPDATE_PUBKEY";
inline constexpr const char* kUpdateCheckDelayEnv = "LARKSPUR_UPDATE_CHECK_DELAY_MS";

// "http://127.0.0.1[:port]/..." or "http://localhost[:port]/...", nothing else.
bool is_loopback_http(std::string_view url);

// Any https address; plain http only to the loopback host and only when `loopback_http` is set.
bool update_url_allowed(std::string_view url, bool loopback_http);

// Replaces the endpoint and/or the public key with the given texts (null or empty: keep), honoured only
// together with --automation and only for an endpoint that update_url_allowed accepts with loopback http.
// Answers the line to print at start-up, empty when nothing was asked.
std::string apply_update_override(UpdaterSettings& settings, bool automation, const char* endpoint,
                                  const char* pubkey);

// The page's automatic check after `text` milliseconds (0 to 60000) in place of its own delay, so that the
// whole-app tests need not wait for it; honoured only with --automation. Sets `delay_ms` and answers the
// line to print at start-up, empty when nothing was asked.
std::string apply_update_check_delay_override(int& delay_ms, bool automation, const char* text);

}  // namespace larkspur::config
