#pragma once
// The five Google addresses of the sign-in and the Sheets block, in one place. Google's own unless the
// whole-app test moves them: that override is honoured only together with --automation, and only to https
// or to a loopback http server, so no environment variable can send codes or tokens elsewhere in normal use.
#include <string>
#include <string_view>

namespace larkspur::config {

inline constexpr const char* kGoogleBaseUrlEnv = "LARKSPUR_GOOGLE_BASE_URL";

struct GoogleEndpoints {
    std::string auth;      // placed in the consent address only; never fetched by us
    std::string token;     // code exchange and refresh
    std::string userinfo;  // the account's e-mail
    std::string sheets;    // the spreadsheets collection
    std::string drive;     // the files list
    bool loopback_http = false;  // plain http to 127.0.0.1/localhost is allowed (a stand-in server)
};

GoogleEndpoints default_google_endpoints();

// The same five paths under another origin ("http://127.0.0.1:PORT", perhaps with a path prefix).
GoogleEndpoints google_endpoints_at(std::string_view base);

// What the Google commands use now: Google's own unless replaced.
GoogleEndpoints google_endpoints();
void set_google_endpoints(GoogleEndpoints endpoints);

// Moves every address under `base` (null or empty: keep), honoured only with --automation and only for
// https or loopback http. Answers the line to print at start-up, empty when nothing was asked.
std::string apply_google_endpoints_override(GoogleEndpoints& endpoints, bool automation, const char* base);

// For tests: the endpoints for the life of the guard.
class ScopedGoogleEndpoints {
public:
    explicit ScopedGoogleEndpoints(GoogleEndpoints endpoints) : previous_(google_endpoints()) {
        set_google_endpoints(std::move(endpoints));
    }
    ~ScopedGoogleEndpoints() { set_google_endpoints(std::move(previous_)); }
    ScopedGoogleEndpoints(const ScopedGoogleEndpoints&) = delete;
    ScopedGoogleEndpoints& operator=(const ScopedGoogleEndpoints&) = delete;

private:
    GoogleEndpoints previous_;
};

}  // namespace larkspur::config
