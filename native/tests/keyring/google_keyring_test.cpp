// The Google secrets in a real keyring: saved, read back by another program, and gone after disconnecting,
// while the files beside them hold none.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/google.h"
#include "commands/google/token_file.h"
#include "fake_app.h"
#include "fakes/counting_secret_store.h"
#include "platform/backend.h"
#include "platform/linux/secret_service.h"

using namespace larkspur;

namespace {

// Asks secret-tool for the item under the same service name the store is made with. Only the
// secret it prints is returned.
std::optional<std::string> keyring_lookup(const std::string& account) {
    std::string cmd = "secret-tool lookup service com.larkspur.automation account '" + account + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A non-zero exit, as when no item is found, gives no value even if something was printed.
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(GoogleKeyring, SecretsGoToTheKeyringAndLeaveWithTheConnection) {
    // The real Secret Service store replaces the backend until this test ends.
    platform::ScopedBackend<platform::SecretStore> real(
        platform::linux_desktop::make_secret_store("com.larkspur.automation"));
    larkspur::fakes::FakeApp app;
    ASSERT_TRUE(google_oauth_save_config(app, "client-id", "keyring-secret").ok());
    ASSERT_TRUE(google::save_google_token_store(app, {"ya29.keyring", "1//keyring", 123, "kim@example.com"}).ok());
    EXPECT_EQ(keyring_lookup("client_secret"), "keyring-secret");
    EXPECT_EQ(keyring_lookup("access_token"), "ya29.keyring");
    EXPECT_EQ(keyring_lookup("refresh_token"), "1//keyring");
    // Every saved secret contains "keyring", so finding none in either file shows no secret was
    // written there.
    for (const char* f : {"google_oauth_config.json", "google_oauth.json"}) {
        const std::string text = file_text(app.data_dir() / f);
        EXPECT_EQ(text.find("keyring"), std::string::npos) << text;
    }
    EXPECT_EQ(google_oauth_status(app)->text,
              R"({"configured":true,"connected":true,"email":"kim@example.com","clientIdHint":"client-id"})");

    // Disconnecting removes both tokens but keeps the client secret, which belongs to the saved
    // config.
    ASSERT_TRUE(google_oauth_disconnect(app).ok());
    EXPECT_EQ(keyring_lookup("access_token"), std::nullopt);
    EXPECT_EQ(keyring_lookup("refresh_token"), std::nullopt);
    EXPECT_EQ(keyring_lookup("client_secret"), "keyring-secret");
    // Saving the config with an empty secret removes the stored item instead of storing an empty
    // one.
    ASSERT_TRUE(google_oauth_save_config(app, "client-id", "").ok());
    EXPECT_EQ(keyring_lookup("client_secret"), std::nullopt);
}

TEST(GoogleKeyring, ItemsClearedByAnotherProgramAreSeenAtOnceAndUnchangedOnesAreNotAskedAgain) {
    // Wraps the real store so each read reaching it is counted.
    auto counting = std::make_shared<::fakes::CountingSecretStore>(platform::linux_desktop::make_secret_store("com.larkspur.automation"));
    platform::ScopedBackend<platform::SecretStore> real(counting);
    larkspur::fakes::FakeApp app;
    ASSERT_TRUE(google_oauth_save_config(app, "client-id", "keyring-secret").ok());
    ASSERT_TRUE(google::save_google_token_store(app, {"ya29.keyring", "1//keyring", 123, "kim@example.com"}).ok());
    const std::string connected = R"({"configured":true,"connected":true,"email":"kim@example.com","clientIdHint":"client-id"})";
    EXPECT_EQ(google_oauth_status(app)->text, connected);
    // Taken after the first status. The second status and the token load must add no reads, since
    // nothing has changed.
    const int reads = counting->reads;
    EXPECT_EQ(google_oauth_status(app)->text, connected);
    EXPECT_EQ(google::load_google_token_store(app)->access_token, "ya29.keyring");
    EXPECT_EQ(counting->reads, reads);

    // Removal by another program, outside the store this test holds.
    for (const char* account : {"access_token", "refresh_token"}) {
        const std::string cmd = std::string("secret-tool clear service com.larkspur.automation account ") + account;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // The cleared tokens show at once as not connected. The email still comes from the file.
    EXPECT_EQ(google_oauth_status(app)->text,
              R"({"configured":true,"connected":false,"email":"kim@example.com","clientIdHint":"client-id"})");
    EXPECT_EQ(google::load_google_token_store(app)->access_token, "");
    // Cleans up the remaining items in the shared keyring.
    ASSERT_TRUE(google_oauth_disconnect(app).ok());
}
