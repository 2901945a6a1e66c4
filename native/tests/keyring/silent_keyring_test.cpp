// A Secret Service that takes every call and never answers, as one waiting on a password prompt nobody
// answers: each keyring call ends within its time limit with a clear text, and the next command answers.
// Run on a private session bus without a keyring (ctest: keyring.Silent).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "bridge/command_sequence.h"
#include "commands/google.h"
#include "commands/mod.h"
#include "test_services.h"
#include "fake_app.h"
#include "platform/backend.h"
#include "platform/linux/secret_service.h"

using namespace larkspur;

namespace {

GDBusMessage* swallow_calls(GDBusConnection*, GDBusMessage* m, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(m) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        g_object_unref(m);
        return nullptr;
    }
    return m;
}

// Owns org.freedesktop.secrets on a connection of its own for the life of the test binary.
void serve_silent_keyring() {
    static bool serving = false;
    if (serving) return;
    serving = true;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(address && *address);
    GError* e = nullptr;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    ASSERT_TRUE(c) << (e ? e->message : "");
    g_dbus_connection_add_filter(c, swallow_calls, nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0u),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
    ASSERT_TRUE(r) << (e ? e->message : "");
    guint32 reply = 0;
    g_variant_get(r, "(u)", &reply);
    g_variant_unref(r);
    ASSERT_EQ(reply, 1u);  // the primary owner
}

}  // namespace

TEST(SilentKeyring, EveryCallEndsInItsTextAndTheNextCommandAnswers) {
    serve_silent_keyring();
    auto store = platform::linux_desktop::make_secret_store("com.larkspur.automation", std::chrono::milliseconds(300));
    platform::ScopedBackend<platform::SecretStore> guard(store);
    const std::string text = platform::linux_desktop::kKeyringNoAnswerText;
    EXPECT_EQ(text, "the keyring did not answer: it may be locked or waiting for its password");

    EXPECT_EQ(store->read("access_token").error(), text);
    EXPECT_EQ(store->remove("access_token").error(), text);
    fakes::FakeApp app;
    EXPECT_EQ(google_oauth_save_config(app, "client-id", "shh").error(), text);
    // Nothing was written, and the status (which needs no item now) answers.
    auto status = google_oauth_status(app);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(status->text, R"({"configured":false,"connected":false,"email":null,"clientIdHint":null})");
}

namespace {

// One command's answer, with the number of commands that had answered before it.
struct Answer : platform::Responder {
    explicit Answer(std::shared_ptr<std::atomic<int>> count) : count(std::move(count)) {}
    void resolve(std::string t) override { done("ok " + t); }
    void reject(std::string t) override { done("error " + t); }
    void done(std::string t) {
        std::lock_guard lock(mu);
        place = (*count)++;
        text = std::move(t);
        cv.notify_all();
    }
    std::string wait() {
        std::unique_lock lock(mu);
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return place >= 0; });
        return text;
    }
    std::shared_ptr<std::atomic<int>> count;
    std::mutex mu;
    std::condition_variable cv;
    int place = -1;
    std::string text;
};

}  // namespace

TEST(SilentKeyring, WhileAGoogleCommandWaitsForItEveryOtherCommandAnswers) {
    serve_silent_keyring();
    // Long enough that the other commands answer well inside it.
    auto store = platform::linux_desktop::make_secret_store("com.larkspur.automation", std::chrono::seconds(3));
    platform::ScopedBackend<platform::SecretStore> guard(store);
    fakes::FakeApp app;
    std::filesystem::create_directories(app.data_dir());
    std::ofstream(app.data_dir() / "google_oauth_config.json") << R"({"client_id": "client-id", "client_secret": ""})";
    std::ofstream(app.data_dir() / "google_oauth.json") << R"({"access_token": "", "refresh_token": "", "expires_at": 1})";

    bridge::CommandSequence commands;
    commands.start([](platform::Call call) { return handle_invoke(std::move(call), larkspur::tests::shared_services()); });
    auto count = std::make_shared<std::atomic<int>>(0);
    auto push = [&](const std::string& name, json::Value args = json::Value::object()) {
        auto answer = std::make_shared<Answer>(count);
        platform::Call call;
        call.name = name;
        call.args = std::move(args);
        call.responder = answer;
        call.app = &app;
        commands.push(std::move(call));
        return answer;
    };
    json::Value sheets = json::Value::object();
    sheets.set("op", "read_range").set("spreadsheetId", "s").set("sheet", "").set("range", "A1").set("values", "");
    auto read = push("google_sheets_execute", std::move(sheets));
    auto status = push("google_oauth_status");
    auto workflows = push("load_workflows");

    EXPECT_EQ(workflows->wait(), "ok []");
    EXPECT_EQ(workflows->place, 0);
    // The keyring's own words, not a missing token; the status that never fails says not connected.
    EXPECT_EQ(read->wait(), std::string("error ") + platform::linux_desktop::kKeyringNoAnswerText);
    EXPECT_EQ(status->wait(), R"(ok {"configured":true,"connected":false,"email":null,"clientIdHint":"client-id"})");
    EXPECT_EQ(read->place, 1);
    EXPECT_EQ(status->place, 2);
}
