#pragma once
// What the Google tests share: a data folder, an in-memory secret store, a stand-in Google on loopback
// that every Google address points at, and a client-id resolution that sees no developer files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/google.h"
#include "commands/google/client_config.h"
#include "config/google_endpoints.h"
#include "fake_app.h"
#include "fakes/fake_secret_store.h"
#include "fakes/raw_client.h"
#include "fakes/stand_in_server.h"
#include "platform/backend.h"

namespace larkspur::testing {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string rather than an
// error.
inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_text(const std::filesystem::path& p, const std::string& s) {
    // Parent folders are created first, so a write into a fresh data folder succeeds.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// "a=b+c&d=%2F" -> ordered pairs, decoded.
inline std::vector<std::pair<std::string, std::string>> form_fields(const std::string& body) {
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') out += ' ';
            else if (s[i] == '%' && i + 2 < s.size()) {
                // The two characters are read as hex: "2F" is 47, which is '/'.
                out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                // Skips the two digits; the loop's own increment then moves past the escape.
                i += 2;
            } else out += s[i];
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream ss(body);
    std::string piece;
    // An empty body yields no pairs. "a&&b" yields an empty key with an empty value between the
    // other two.
    while (std::getline(ss, piece, '&')) {
        auto eq = piece.find('=');
        // A piece without '=' becomes a key with an empty value. For "a=b+c&d=%2F" this gives
        // ("a","b c") then ("d","/").
        out.emplace_back(decode(piece.substr(0, eq)), eq == std::string::npos ? "" : decode(piece.substr(eq + 1)));
    }
    return out;
}

// Returns the first match, so a repeated key gives its earliest value.
inline std::string field_of(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& k) {
    for (const auto& [key, v] : fields)
        if (key == k) return v;
    // A marker that cannot be confused with a field that is present but empty.
    return "<absent>";
}

class GoogleTest : public ::testing::Test {
protected:
    // The initialiser list runs in member declaration order, so `google.url("")` and `context()`
    // see a constructed server and app.
    GoogleTest()
        : secrets(std::make_shared<::fakes::FakeSecretStore>()),
          secrets_guard(secrets),
          endpoints_guard(config::google_endpoints_at(google.url(""))),
          context_guard(context()) {}

    // `getenv` answers only from `env`, never from the process environment. `cwd` lies under the
    // app root, so no developer files nearby are seen.
    google::ResolveContext context() {
        google::ResolveContext c;
        c.getenv = [this](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
        c.cwd = app.root() / "work" / "cwd";
        return c;
    }

    std::filesystem::path data(const std::string& name) const { return app.data_dir() / name; }

    // A saved client and a connection whose access token is good for an hour.
    void configure(const std::string& client_id = "client-1234567890.apps.example", const std::string& secret = "") {
        // The file always holds an empty `client_secret`. The secret goes only to the store, and
        // only when non-empty.
        write_text(data("google_oauth_config.json"), R"({"client_id": ")" + client_id + R"(", "client_secret": ""})");
        if (!secret.empty()) secrets->put("client_secret", secret);
    }
    void connect(const std::string& access = "ya29.live", const std::string& refresh = "1//refresh",
                 int64_t expires_at = 4'000'000'000, const char* email = "kim@example.com") {
        // Token fields in the file are always empty. A null `email` writes JSON null instead of a
        // string.
        write_text(data("google_oauth.json"), R"({"access_token": "", "refresh_token": "", "expires_at": )" +
                                                  std::to_string(expires_at) + R"(, "email": )" +
                                                  (email ? "\"" + std::string(email) + "\"" : "null") + "}");
        // An empty access or refresh argument leaves no item at all, for tests of a half-stored
        // connection.
        if (!access.empty()) secrets->put("access_token", access);
        if (!refresh.empty()) secrets->put("refresh_token", refresh);
    }

    fakes::FakeApp app;
    ::fakes::StandInServer google;
    // Empty unless a test fills it, so every variable reads as unset.
    std::map<std::string, std::string> env;
    std::shared_ptr<::fakes::FakeSecretStore> secrets;

private:
    platform::ScopedBackend<platform::SecretStore> secrets_guard;
    config::ScopedGoogleEndpoints endpoints_guard;
    google::ScopedResolveContext context_guard;
};


// The Google store's tests: the fixture with the status as the command answers it.
class GoogleStore : public GoogleTest {
protected:
    // The same folder `context()` gives as the working directory.
    std::filesystem::path cwd() { return app.root() / "work" / "cwd"; }
    // Dereferences the result without checking it, so a failed status ends the test through the
    // result type.
    std::string status() { return google_oauth_status(app)->text; }
};

// Sends bytes to 127.0.0.1:port as a browser would and reads the reply until the server closes.
inline std::string http_exchange(uint16_t port, const std::string& bytes) {
    ::fakes::RawClient client(port);
    // A readable marker instead of an error, so tests can expect "no listener" as a plain string.
    if (!client.connected()) return "<no connection>";
    client.send(bytes);
    return client.read_all();
}

inline std::string get_request(const std::string& target) {
    // The empty line ends the headers. Without it the server would keep waiting for more.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test-browser\r\n\r\n";
}

// The decoded query of a URL, in order.
inline std::vector<std::pair<std::string, std::string>> query_of(const std::string& url) {
    // A URL without '?' gives an empty list.
    auto q = url.find('?');
    return form_fields(q == std::string::npos ? "" : url.substr(q + 1));
}

inline uint16_t port_of_redirect(const std::string& redirect) {
    auto colon = redirect.rfind(':');
    return uint16_t(std::stoi(redirect.substr(colon + 1)));
}

}  // namespace larkspur::testing
