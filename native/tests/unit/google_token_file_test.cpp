// The token file: it marks the connection (a broken one is none), and disconnecting removes it and the
// tokens beside it.
#include <gtest/gtest.h>

#include "commands/google/token_file.h"
#include "google_fixture.h"

using namespace larkspur;
using namespace larkspur::google;
using larkspur::testing::GoogleStore;
using larkspur::testing::read_text;
using larkspur::testing::write_text;
namespace fs = std::filesystem;

TEST_F(GoogleStore, TheTokenFileMarksTheConnectionAndABrokenOneIsNoConnection) {
    configure();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"access_token":"","refresh_token":"","email":"kim@example.com"})",
         R"("connected":false,"email":"kim@example.com")"},
        {R"({"access_token":"","refresh_token":"r"} trailing)", R"("connected":false,"email":null)"},
        {R"({"access_token":"a","refresh_token":"r","expires_at":1.5})", R"("connected":false,"email":null)"},
        {R"({"access_token":"a"})", R"("connected":false,"email":null)"},
        {R"({"access_token":"a","refresh_token":"r","expires_at":9,"email":7})", R"("connected":false,"email":null)"},
    };
    for (const auto& [file, want] : cases) {
        write_text(data("google_oauth.json"), file);
        EXPECT_NE(status().find(want), std::string::npos) << file << " -> " << status();
    }
    // Without the file the items mean nothing.
    fs::remove(data("google_oauth.json"));
    secrets->put("access_token", "orphan");
    EXPECT_FALSE(load_google_token_store(app));

    app.set_data_dir_error("no home");
    EXPECT_EQ(google_oauth_save_config(app, "id", "").error(), "app_data_dir: no home");
    EXPECT_EQ(google_oauth_disconnect(app).error(), "app_data_dir: no home");
    EXPECT_EQ(status(), R"({"configured":false,"connected":false,"email":null,"clientIdHint":null})");
}

TEST_F(GoogleStore, DisconnectingRemovesTheFileAndFailsOnlyWhereAKeyringMayStillHoldTokens) {
    const struct {
        const char* keyring_failure;  // none: the keyring works
        const char* file;             // none: no token file
        const char* answer;
    } cases[] = {
        {nullptr, R"({"access_token":"","refresh_token":""})", "Google 계정 연결을 해제했습니다."},
        // No keyring on the session: nothing can be stored there, an older file held the tokens.
        {"no keyring available: there is no D-Bus session bus", R"({"access_token":"a","refresh_token":"r"})",
         "Google 계정 연결을 해제했습니다."},
        {"no keyring available: there is no D-Bus session bus", nullptr, "Google 계정 연결을 해제했습니다."},
        // A keyring that is there but fails may keep the tokens: the file goes, the failure is said.
        {"the keyring did not answer: it may be locked or waiting for its password",
         R"({"access_token":"","refresh_token":""})",
         "the keyring did not answer: it may be locked or waiting for its password"},
        {"keyring error: the item is locked", nullptr, "keyring error: the item is locked"},
    };
    for (const auto& c : cases) {
        secrets->fail_with(std::nullopt);
        secrets->put("access_token", "ya29.kept");
        if (c.file) write_text(data("google_oauth.json"), c.file);
        else fs::remove(data("google_oauth.json"));
        secrets->fail_with(c.keyring_failure ? std::optional<std::string>(c.keyring_failure) : std::nullopt);
        auto got = google_oauth_disconnect(app);
        EXPECT_EQ(got ? *got : got.error(), c.answer) << (c.keyring_failure ? c.keyring_failure : "-");
        EXPECT_FALSE(fs::exists(data("google_oauth.json")));
        EXPECT_EQ(status(), R"({"configured":false,"connected":false,"email":null,"clientIdHint":null})");
    }
    secrets->fail_with(std::nullopt);
    EXPECT_EQ(secrets->items().count("access_token"), 1u);  // the last keyring failed: its item is still there
}
