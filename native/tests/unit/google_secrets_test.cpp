// The Google secrets in the secret store: the files beside them hold none we wrote, older files that do
// are still read, a failing store is said, what was read is asked again only after a change, and a store
// that does not answer holds only the Google commands sent after the one waiting for it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "bridge/command_sequence.h"
#include "commands/google/client_config.h"
#include "commands/google/token_file.h"
#include "commands/mod.h"
#include "test_services.h"
#include "fakes/counting_secret_store.h"
#include "fakes/held_secret_store.h"
#include "google_fixture.h"

using namespace larkspur;
using namespace larkspur::google;
using larkspur::testing::GoogleStore;
using larkspur::testing::read_text;
using larkspur::testing::write_text;
namespace fs = std::filesystem;

TEST_F(GoogleStore, SecretsLiveInTheSecretStoreAndTheFilesHoldNone) {
    EXPECT_EQ(status(), R"({"configured":false,"connected":false,"email":null,"clientIdHint":null})");
    EXPECT_EQ(require_google_client_config(app).error(), kMissingClientText);

    EXPECT_EQ(google_oauth_save_config(app, "  \t ", "s").error(), "Client ID는 필수입니다.");
    EXPECT_FALSE(fs::exists(data("google_oauth_config.json")));
    EXPECT_TRUE(secrets->items().empty());

    EXPECT_EQ(*google_oauth_save_config(app, "  abcdefghijklm \n", " shh-secret "), "Google OAuth 설정을 저장했습니다.");
    EXPECT_EQ(read_text(data("google_oauth_config.json")), "{\n  \"client_id\": \"abcdefghijklm\",\n  \"client_secret\": \"\"\n}");
    EXPECT_EQ((fs::status(data("google_oauth_config.json")).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(secrets->items().at("client_secret"), "shh-secret");
    EXPECT_EQ(resolve_google_client_config(app).client_secret, "shh-secret");
    EXPECT_EQ(status(), R"({"configured":true,"connected":false,"email":null,"clientIdHint":"abcdef…jklm"})");

    ASSERT_TRUE(save_google_token_store(app, {"ya29.access", "1//refresh", 1700000000, "kim@example.com"}).ok());
    EXPECT_EQ(read_text(data("google_oauth.json")),
              "{\n  \"access_token\": \"\",\n  \"refresh_token\": \"\",\n  \"expires_at\": 1700000000,\n"
              "  \"email\": \"kim@example.com\"\n}");
    EXPECT_EQ(secrets->items().at("access_token"), "ya29.access");
    EXPECT_EQ(secrets->items().at("refresh_token"), "1//refresh");
    auto loaded = load_google_token_store(app);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->access_token, "ya29.access");
    EXPECT_EQ(loaded->refresh_token, "1//refresh");
    EXPECT_EQ(loaded->expires_at, 1700000000);
    EXPECT_EQ(status(), R"({"configured":true,"connected":true,"email":"kim@example.com","clientIdHint":"abcdef…jklm"})");

    // Saving again with a blank secret removes it.
    ASSERT_TRUE(google_oauth_save_config(app, "short-id", "  ").ok());
    EXPECT_EQ(secrets->items().count("client_secret"), 0u);
    EXPECT_NE(status().find(R"("clientIdHint":"short-id")"), std::string::npos);

    EXPECT_EQ(*google_oauth_disconnect(app), "Google 계정 연결을 해제했습니다.");
    EXPECT_FALSE(fs::exists(data("google_oauth.json")));
    EXPECT_EQ(secrets->items().count("access_token") + secrets->items().count("refresh_token"), 0u);
    EXPECT_TRUE(fs::exists(data("google_oauth_config.json")));
    EXPECT_EQ(status(), R"({"configured":true,"connected":false,"email":null,"clientIdHint":"short-id"})");
    EXPECT_EQ(*google_oauth_disconnect(app), "Google 계정 연결을 해제했습니다.");
}

TEST_F(GoogleStore, OlderFilesThatHoldSecretsAreStillReadAndNotRewrittenWithThem) {
    const std::string config = R"({"client_id":"legacy-id","client_secret":"legacy-secret"})";
    const std::string tokens = R"({"access_token":"old-access","refresh_token":"old-refresh","email":null})";
    write_text(data("google_oauth_config.json"), config);
    write_text(data("google_oauth.json"), tokens);

    EXPECT_EQ(resolve_google_client_config(app).client_secret, "legacy-secret");
    auto s = load_google_token_store(app);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->access_token, "old-access");
    EXPECT_EQ(s->expires_at, 0);
    EXPECT_EQ(status(), R"({"configured":true,"connected":true,"email":null,"clientIdHint":"legacy-id"})");
    EXPECT_EQ(read_text(data("google_oauth_config.json")), config);  // reading writes nothing

    // What the store holds wins over the old file, token by token (another instance wrote the item, then
    // the file).
    secrets->put("refresh_token", "new-refresh");
    write_text(data("google_oauth.json"), tokens + " ");
    EXPECT_EQ(load_google_token_store(app)->refresh_token, "new-refresh");
    EXPECT_EQ(load_google_token_store(app)->access_token, "old-access");

    // The next save moves them over.
    ASSERT_TRUE(save_google_token_store(app, *load_google_token_store(app)).ok());
    EXPECT_EQ(read_text(data("google_oauth.json")).find("old-"), std::string::npos);
    EXPECT_EQ(secrets->items().at("access_token"), "old-access");
}

TEST_F(GoogleStore, AFailingSecretStoreIsReportedAndWritesNoFile) {
    secrets->fail_with("no keyring available: there is no D-Bus session bus");
    EXPECT_EQ(google_oauth_save_config(app, "id", "s").error(), "no keyring available: there is no D-Bus session bus");
    EXPECT_FALSE(fs::exists(data("google_oauth_config.json")));
    EXPECT_FALSE(save_google_token_store(app, {"a", "r", 1, std::nullopt}).ok());
    EXPECT_FALSE(fs::exists(data("google_oauth.json")));

    // Nothing to store or to remove needs no keyring; a keyring that answers with another error still fails.
    auto disconnected = google_oauth_disconnect(app);
    ASSERT_TRUE(disconnected.ok()) << disconnected.error();
    EXPECT_EQ(*disconnected, "Google 계정 연결을 해제했습니다.");
    auto saved = google_oauth_save_config(app, " id ", "");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, "Google OAuth 설정을 저장했습니다.");
    EXPECT_EQ(resolve_google_client_config(app).client_id, "id");
    secrets->fail_with("the keyring did not answer: it may be locked or waiting for its password");
    EXPECT_EQ(google_oauth_disconnect(app).error(), "the keyring did not answer: it may be locked or waiting for its password");
}

TEST_F(GoogleStore, TheKeyringIsAskedAgainOnlyWhenItsItemsOrTheFileBesideThemChanged) {
    auto counting = std::make_shared<::fakes::CountingSecretStore>(secrets);
    platform::ScopedBackend<platform::SecretStore> guard(counting);
    configure("client-id", "shh");
    connect();
    for (int i = 0; i < 3; ++i) ASSERT_NE(status().find(R"("connected":true)"), std::string::npos);
    EXPECT_EQ(counting->reads, 2);  // access_token, refresh_token: once (the status shows no client secret)

    // Our own saves are remembered as written; the client secret is asked for its first use.
    ASSERT_TRUE(save_google_token_store(app, {"ya29.next", "1//next", 9, std::nullopt}).ok());
    EXPECT_EQ(load_google_token_store(app)->access_token, "ya29.next");
    EXPECT_EQ(resolve_google_client_config(app).client_secret, "shh");
    EXPECT_EQ(counting->reads, 3);

    // Another program changes an item, the file stays: the keyring is the truth.
    secrets->put("access_token", "ya29.other");
    EXPECT_EQ(load_google_token_store(app)->access_token, "ya29.other");
    EXPECT_EQ(counting->reads, 5);
    write_text(data("google_oauth.json"), read_text(data("google_oauth.json")) + "\n");
    EXPECT_EQ(load_google_token_store(app)->access_token, "ya29.other");
    EXPECT_EQ(counting->reads, 7);

    // A keyring that fails is asked again next time; meanwhile its failure is no store.
    secrets->fail_with("no keyring available: x");
    write_text(data("google_oauth.json"), read_text(data("google_oauth.json")) + "\n");
    EXPECT_EQ(load_google_token_store_checked(app).error(), "no keyring available: x");
    EXPECT_FALSE(load_google_token_store(app));
    secrets->fail_with(std::nullopt);
    EXPECT_EQ(load_google_token_store(app)->access_token, "ya29.other");

    ASSERT_TRUE(google_oauth_disconnect(app).ok());
    connect("ya29.again", "");
    EXPECT_EQ(load_google_token_store(app)->access_token, "ya29.again");
}

namespace {

// The answers of several commands, in the order they came, from whichever threads gave them.
struct AnswerLog {
    struct One : platform::Responder {
        One(AnswerLog& log, std::string name) : log(log), name(std::move(name)) {}
        void resolve(std::string t) override { log.add(name, "ok " + t); }
        void reject(std::string t) override { log.add(name, "error " + t); }
        AnswerLog& log;
        std::string name;
    };
    void add(const std::string& name, std::string text) {
        std::lock_guard lock(mu);
        answers.emplace_back(name, std::move(text));
        cv.notify_all();
    }
    // Until the command has answered (empty after ten seconds without); `before` receives the commands that
    // answered until then.
    std::string wait(const std::string& name, std::vector<std::string>* before = nullptr) {
        std::unique_lock lock(mu);
        cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (auto& a : answers)
                if (a.first == name) return true;
            return false;
        });
        for (auto& [n, text] : answers) {
            if (n == name) return text;
            if (before) before->push_back(n);
        }
        return {};
    }
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<std::string, std::string>> answers;
};

}  // namespace

TEST_F(GoogleStore, AKeyringThatDoesNotAnswerHoldsOnlyTheGoogleCommandsSentAfterIt) {
    configure("client-id", "old-secret");
    connect();
    auto held = std::make_shared<::fakes::HeldSecretStore>(secrets);
    platform::ScopedBackend<platform::SecretStore> guard(held);
    held->hold();

    AnswerLog log;
    bridge::CommandSequence commands;
    commands.start([](platform::Call call) { return handle_invoke(std::move(call), larkspur::tests::shared_services()); });
    auto push = [&](const std::string& name, json::Value args = json::Value::object()) {
        platform::Call call;
        call.name = name;
        call.args = std::move(args);
        call.responder = std::make_shared<AnswerLog::One>(log, name);
        call.app = &app;
        commands.push(std::move(call));
    };
    json::Value config = json::Value::object();
    config.set("clientId", "new-id").set("clientSecret", "new-secret");
    push("google_oauth_save_config", std::move(config));
    ASSERT_TRUE(held->wait_for_a_caller());
    push("google_oauth_status");
    push("google_oauth_disconnect");
    push("load_workflows");
    push("list_recording_sessions");

    // Every other command answers while the keyring waits.
    std::vector<std::string> before;
    EXPECT_EQ(log.wait("list_recording_sessions", &before), "ok []");
    EXPECT_EQ(before, std::vector<std::string>{"load_workflows"});

    // The Google commands then answer in the order they were sent, each after the one before had run.
    held->let_go();
    before.clear();
    EXPECT_EQ(log.wait("google_oauth_disconnect", &before), "ok \"Google 계정 연결을 해제했습니다.\"");
    EXPECT_EQ(before, (std::vector<std::string>{"load_workflows", "list_recording_sessions", "google_oauth_save_config",
                                                "google_oauth_status"}));
    EXPECT_EQ(log.wait("google_oauth_status"),
              R"(ok {"configured":true,"connected":true,"email":"kim@example.com","clientIdHint":"new-id"})");
    EXPECT_EQ(secrets->items().at("client_secret"), "new-secret");
}
