// The Google addresses: Google's own, moved only by the WebDriver test override and only to https or to a
// loopback server.
#include <gtest/gtest.h>

#include "config/google_endpoints.h"

using namespace larkspur::config;

// With no override the defaults are Google's https addresses and loopback_http is off, and
// google_endpoints() gives the same token address.
TEST(GoogleEndpoints, DefaultsAreGooglesOwnAndTheOverrideIsHonouredOnlyWhereSafe) {
    GoogleEndpoints d = default_google_endpoints();
    EXPECT_EQ(d.auth, "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(d.token, "https://oauth2.googleapis.com/token");
    EXPECT_EQ(d.userinfo, "https://www.googleapis.com/oauth2/v2/userinfo");
    EXPECT_EQ(d.sheets, "https://sheets.googleapis.com/v4/spreadsheets");
    EXPECT_EQ(d.drive, "https://www.googleapis.com/drive/v3/files");
    EXPECT_FALSE(d.loopback_http);
    EXPECT_EQ(google_endpoints().token, d.token);

    // A null base stands for an unset override. line_has is a fragment the returned message must
    // contain; when it is empty, the call must return no message at all.
    struct Case {
        bool automation;
        const char* base;
        const char* token;  // after
        bool loopback;
        const char* line_has;
    } cases[] = {
        {true, nullptr, "https://oauth2.googleapis.com/token", false, ""},
        {true, "", "https://oauth2.googleapis.com/token", false, ""},
        {false, "http://127.0.0.1:9", "https://oauth2.googleapis.com/token", false, "honoured only with --automation"},
        {true, "http://evil.example:80", "https://oauth2.googleapis.com/token", false, "must be https or http to 127.0.0.1"},
        {true, "http://127.0.0.1@evil.example", "https://oauth2.googleapis.com/token", false, "must be https"},
        {true, "https://u@evil.example", "https://oauth2.googleapis.com/token", false, "must be https"},
        {true, "http://127.0.0.1:9/?x", "https://oauth2.googleapis.com/token", false, "must be https"},
        {true, "http://127.0.0.1:9/", "http://127.0.0.1:9/token", true, "every Google address under http://127.0.0.1:9/"},
        {true, "http://localhost:9/google", "http://localhost:9/google/token", true, "test override"},
        {true, "https://google-mirror.example", "https://google-mirror.example/token", false, "test override"},
    };
    // Each case starts from a fresh copy of the defaults, so a refused override shows up as the
    // token address left as it was.
    for (const auto& c : cases) {
        GoogleEndpoints e = d;
        std::string line = apply_google_endpoints_override(e, c.automation, c.base);
        EXPECT_EQ(e.token, c.token) << (c.base ? c.base : "null");
        EXPECT_EQ(e.loopback_http, c.loopback) << (c.base ? c.base : "null");
        if (*c.line_has) EXPECT_NE(line.find(c.line_has), std::string::npos) << line;
        else EXPECT_EQ(line, "");
    }
    // google_endpoints_at puts each default path under the given base, so /o/oauth2/v2/auth
    // follows port 5 unchanged.
    GoogleEndpoints moved = google_endpoints_at("http://127.0.0.1:5");
    EXPECT_EQ(moved.auth, "http://127.0.0.1:5/o/oauth2/v2/auth");
    EXPECT_EQ(moved.sheets, "http://127.0.0.1:5/v4/spreadsheets");
    EXPECT_EQ(moved.drive, "http://127.0.0.1:5/drive/v3/files");
    EXPECT_EQ(moved.userinfo, "http://127.0.0.1:5/oauth2/v2/userinfo");
}
