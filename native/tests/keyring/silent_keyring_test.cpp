// A Secret Service that takes every call and never answers, as one waiting on a password prompt nobody
// answers: each keyring call ends within its time limit with a clear text, and the next command answers.
// Run on a private session bus without a keyring (ctest: keyring.Silent).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "commands/google.h"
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
