// The secret store's contract on the in-memory fake, and the desktop backend's answer when there is no
// session bus to find a keyring on (the backend against a real keyring: tests/keyring).
#include <gtest/gtest.h>

#include "fakes/fake_secret_store.h"
#include "fakes/secret_store_contract.h"
#include "fakes/tool_fakes.h"
#include "platform/linux/secret_service.h"

using namespace larkspur;

TEST(SecretStore, FakeKeepsTheContract) {
    fakes::FakeSecretStore fake;
    fakes::expect_secret_store_contract(fake);
    EXPECT_TRUE(fake.items().empty());
    fake.fail_with("no keyring available: test");
    EXPECT_EQ(fake.read("access_token").error(), "no keyring available: test");
}

TEST(SecretStore, NoSessionBusMeansNoKeyring) {
    larkspur::testing::ScopedEnv env;
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    env.set("XDG_RUNTIME_DIR", larkspur::testing::make_temp_dir("no-bus").string());
    env.unset("DISPLAY");  // nor a bus started through the X display
    auto store = platform::linux_desktop::make_secret_store("com.larkspur.automation");
    const std::string text = "no keyring available: there is no D-Bus session bus";
    EXPECT_EQ(store->read("access_token").error(), text);
    EXPECT_EQ(store->write("access_token", "ya29.secret").error(), text);
    EXPECT_EQ(store->write("access_token", "").error(), text);
    EXPECT_EQ(store->remove("access_token").error(), text);
}
