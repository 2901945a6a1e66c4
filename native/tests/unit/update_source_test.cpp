// Where updates may come from: https always, loopback http only under the WebDriver test override.
#include <gtest/gtest.h>

#include "config/update_source.h"
#include "net/http_client.h"
#include "update/updater.h"

using namespace larkspur::config;

TEST(UpdateSource, PlainHttpOnlyToTheLoopbackHostAndOnlyWhenAllowed) {
    // Accepted forms: a lowercase http scheme, a host that is exactly the IPv4 loopback address or
    // localhost, an optional port, and an optional path.
    for (const char* ok : {"http://127.0.0.1/latest.json", "http://127.0.0.1:8123/r/latest.json", "http://localhost:1/",
                           "http://localhost"})
        EXPECT_TRUE(is_loopback_http(ok)) << ok;
    // Every case here must be refused: hosts that only begin or end like loopback, anything before
    // an "@" (which moves the real host elsewhere), port 0, 65536 or an empty port, other loopback
    // addresses, IPv6, a query right after the host, a backslash, an embedded newline that would
    // start another header line, an uppercase scheme, https, other schemes, and the empty string.
    for (const char* no : {"http://example.org/latest.json", "http://127.0.0.1.example.org/", "http://localhost.evil/",
                           "http://127.0.0.1@example.org/", "http://user@127.0.0.1/", "http://127.0.0.1:80@example.org/",
                           "http://127.0.0.1:0/", "http://127.0.0.1:65536/", "http://127.0.0.1:/", "http://127.0.0.2/",
                           "http://[::1]/", "http://127.0.0.1?x", "http://127.0.0.1\\@example.org/",
                           "http://127.0.0.1/\nHost: x", "HTTP://127.0.0.1/", "https://127.0.0.1/", "ftp://127.0.0.1/", ""})
        EXPECT_FALSE(is_loopback_http(no)) << no;

    // The second argument is the loopback allowance; https needs no allowance, but an https URL
    // with no host is still refused.
    EXPECT_TRUE(update_url_allowed("https://updates.example.org/latest.json", false));
    EXPECT_FALSE(update_url_allowed("https://", false));
    // Loopback http passes only with the allowance, and the allowance never lets a remote plain
    // http host through.
    EXPECT_FALSE(update_url_allowed("http://127.0.0.1:8123/latest.json", false));
    EXPECT_TRUE(update_url_allowed("http://127.0.0.1:8123/latest.json", true));
    EXPECT_FALSE(update_url_allowed("http://example.org/latest.json", true));
}

// Each case applies apply_update_override to a copy of the release settings. It checks which
// endpoint and key come out, whether loopback_http is set, and what log line is returned.
TEST(UpdateSource, OverrideOnlyWithAutomationAndNeverToRemotePlainHttp) {
    // A single https endpoint and its key; every case expects exactly one endpoint afterwards, so
    // an override replaces the endpoint and never appends one.
    const UpdaterSettings release{{"https://updates.example.org/releases/latest/download/latest.json"}, "UkVMRUFTRQ=="};
    struct Case {
        const char* name;
        bool automation;
        const char *endpoint, *pubkey;
        std::string want_endpoint, want_key;
        bool want_loopback;
        // A substring the returned line must contain; an empty value means the returned line
        // itself must be empty.
        const char* line_has;
    } cases[] = {
        {"nothing asked", true, nullptr, "", release.endpoints[0], release.pubkey, false, ""},
        {"without --automation", false, "http://127.0.0.1:9/latest.json", "VEVTVA==", release.endpoints[0],
         release.pubkey, false, "honoured only with --automation"},
        {"remote plain http", true, "http://example.org/latest.json", "VEVTVA==", release.endpoints[0], release.pubkey,
         false, "must be https or http to 127.0.0.1 or localhost"},
        {"loopback http", true, "http://127.0.0.1:9/latest.json", "VEVTVA==", "http://127.0.0.1:9/latest.json",
         "VEVTVA==", true, "test override: endpoint http://127.0.0.1:9/latest.json with a test public key"},
        {"https elsewhere", true, "https://mirror.example.org/latest.json", nullptr,
         "https://mirror.example.org/latest.json", release.pubkey, false, "endpoint https://mirror.example.org"},
        {"key alone", true, "", "VEVTVA==", release.endpoints[0], "VEVTVA==", false, "with a test public key"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so an override made in one case cannot carry into the next.
        UpdaterSettings s = release;
        // A null or empty endpoint or key means not asked. "nothing asked" passes a null endpoint
        // and an empty key and expects no change. "https elsewhere" passes a null key and expects
        // the release key to stay while the endpoint changes.
        std::string line = apply_update_override(s, c.automation, c.endpoint, c.pubkey);
        ASSERT_EQ(s.endpoints.size(), 1u) << c.name;
        EXPECT_EQ(s.endpoints[0], c.want_endpoint) << c.name;
        EXPECT_EQ(s.pubkey, c.want_key) << c.name;
        // Only the accepted loopback http override sets this flag; an https override leaves it
        // false.
        EXPECT_EQ(s.loopback_http, c.want_loopback) << c.name;
        if (*c.line_has) EXPECT_NE(line.find(c.line_has), std::string::npos) << c.name << ": " << line;
        else EXPECT_EQ(line, "") << c.name;
    }
}

TEST(UpdateSource, ManifestDownloadAddressFollowsTheSameRule) {
    using larkspur::update::evaluate_manifest;
    const auto current = *SemVer::parse("0.1.0");
    // The URL is spliced into the JSON unescaped, so test URLs must not contain quotes or
    // backslashes.
    auto manifest = [](const std::string& url) {
        return R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}}})";
    };
    auto http = [](bool loopback) {
        larkspur::net::HttpOptions o;
        o.allow_loopback_http = loopback;
        return o;
    };
    // With the allowance, a loopback http download address is kept exactly as written.
    auto local = evaluate_manifest(manifest("http://127.0.0.1:8123/u.tar.gz"), current, "linux-x86_64", http(true));
    ASSERT_TRUE(local.ok()) << local.error();
    EXPECT_EQ(local->update->url, "http://127.0.0.1:8123/u.tar.gz");
    // Both refused pairs give the same https error: loopback without the allowance, and remote
    // http even with it.
    for (const auto& [url, loopback] : {std::pair{"http://127.0.0.1:8123/u.tar.gz", false},
                                        std::pair{"http://example.org/u.tar.gz", true}}) {
        auto r = evaluate_manifest(manifest(url), current, "linux-x86_64", http(loopback));
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.error(), "the update manifest's download address is not an https URL");
    }
}

TEST(UpdateCheckDelay, OverriddenOnlyWithAutomationAndWithinAMinute) {
    struct Case {
        bool automation;
        const char* text;
        // -1 means the variable keeps its initial -1, that is, no delay override took effect.
        int delay;
        const char* line;
    } cases[] = {
        {true, nullptr, -1, ""},
        {false, "200", -1, "updater: LARKSPUR_UPDATE_CHECK_DELAY_MS ignored: honoured only with --automation"},
        {true, "200", 200, "updater: test override: automatic check after 200 ms"},
        {true, "0", 0, "updater: test override: automatic check after 0 ms"},
        {true, "60001", -1,
         "updater: LARKSPUR_UPDATE_CHECK_DELAY_MS ignored: not a number of milliseconds from 0 to 60000: 60001"},
        {true, "2e3", -1,
         "updater: LARKSPUR_UPDATE_CHECK_DELAY_MS ignored: not a number of milliseconds from 0 to 60000: 2e3"},
        {true, "99999999999", -1,
         "updater: LARKSPUR_UPDATE_CHECK_DELAY_MS ignored: not a number of milliseconds from 0 to 60000: 99999999999"},
    };
    for (const auto& c : cases) {
        // Starts at -1 in every case, so an untouched value can be told apart from an accepted 0.
        int delay = -1;
        // The returned text is the log line, and the delay is written only for accepted text.
        // Accepted text is a plain decimal number from 0 to 60000, so "60001", the exponent form
        // "2e3" and the oversized "99999999999" are each refused with the text echoed back.
        EXPECT_EQ(apply_update_check_delay_override(delay, c.automation, c.text), c.line) << (c.text ? c.text : "null");
        EXPECT_EQ(delay, c.delay) << (c.text ? c.text : "null");
    }
}
