/*
 * Keeps the process-wide Google endpoints behind one mutex, starting from Google's own hosts, and
 * builds replacement sets under a single test base address. The start-up override checks the base
 * with usable_base and only then replaces the endpoints it was handed. Reads return a copy taken
 * under the lock, and writes replace the whole set under the same lock.
 */
#include "config/google_endpoints.h"

#include <mutex>

#include "config/update_source.h"

namespace larkspur::config {

namespace {

constexpr const char* kAuthPath = "/o/oauth2/v2/auth";
constexpr const char* kTokenPath = "/token";
constexpr const char* kUserinfoPath = "/oauth2/v2/userinfo";
constexpr const char* kSheetsPath = "/v4/spreadsheets";
constexpr const char* kDrivePath = "/drive/v3/files";

std::mutex g_endpoints_mu;
// Created on first call and never freed, so it outlives static destruction; callers must hold
// g_endpoints_mu.
GoogleEndpoints& current() {
    static GoogleEndpoints* e = new GoogleEndpoints(default_google_endpoints());
    return *e;
}

bool usable_base(std::string_view base) {
    if (base.find_first_of("?#") != std::string_view::npos) return false;
    for (char c : base)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    if (is_loopback_http(base)) return true;
    constexpr std::string_view https = "https://";
    if (base.substr(0, https.size()) != https) return false;
    std::string_view host = base.substr(https.size());
    host = host.substr(0, host.find('/'));
    return !host.empty() && host.find('@') == std::string_view::npos;
}

}  // namespace

GoogleEndpoints default_google_endpoints() {
    return {
        std::string("https://accounts.google.com") + kAuthPath,
        std::string("https://oauth2.googleapis.com") + kTokenPath,
        std::string("https://www.googleapis.com") + kUserinfoPath,
        std::string("https://sheets.googleapis.com") + kSheetsPath,
        std::string("https://www.googleapis.com") + kDrivePath,
        false,
    };
}

GoogleEndpoints google_endpoints_at(std::string_view base) {
    std::string b(base);
    while (!b.empty() && b.back() == '/') b.pop_back();
    return {b + kAuthPath, b + kTokenPath, b + kUserinfoPath, b + kSheetsPath, b + kDrivePath, is_loopback_http(b)};
}

GoogleEndpoints google_endpoints() {
    std::lock_guard lock(g_endpoints_mu);
    return current();
}

void set_google_endpoints(GoogleEndpoints endpoints) {
    std::lock_guard lock(g_endpoints_mu);
    current() = std::move(endpoints);
}

std::string apply_google_endpoints_override(GoogleEndpoints& endpoints, bool automation, const char* base) {
    // Null or empty base: the endpoints are left untouched and there is nothing to print.
    if (!base || !*base) return {};
    const std::string name = kGoogleBaseUrlEnv;
    if (!automation) return "google: " + name + " ignored: honoured only with --automation";
    if (!usable_base(base))
        return "google: " + name + " ignored: the address must be https or http to 127.0.0.1 or localhost: " + base;
    endpoints = google_endpoints_at(base);
    return "google: test override: every Google address under " + std::string(base);
}

}  // namespace larkspur::config
