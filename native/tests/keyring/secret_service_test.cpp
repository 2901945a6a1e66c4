// The Secret Service backend against a real gnome-keyring on a private session bus (with-keyring.sh
// starts both), observed from outside with secret-tool.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>

#include "fakes/secret_store_contract.h"
#include "platform/linux/secret_service.h"

using namespace larkspur;

namespace {

const char* const kService = "com.larkspur.automation";

// secret-tool's answer: the secret, or none when it finds no item.
std::optional<std::string> lookup(const std::string& service, const std::string& account) {
    std::string cmd = "secret-tool lookup service '" + service + "' account '" + account + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    if (rc != 0) return std::nullopt;
    return out;
}

void store(const std::string& service, const std::string& account, const std::string& value) {
    std::string cmd = "printf %s '" + value + "' | secret-tool store --label=t service '" + service + "' account '" +
                      account + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace

TEST(SecretService, KeepsTheContract) {
    ASSERT_TRUE(std::getenv("DBUS_SESSION_BUS_ADDRESS")) << "run through tests/keyring/with-keyring.sh";
    auto s = platform::linux_desktop::make_secret_store(kService);
    fakes::expect_secret_store_contract(*s);
}

TEST(SecretService, ItemsAreNamedByServiceAndAccount) {
    auto s = platform::linux_desktop::make_secret_store(kService);
    ASSERT_TRUE(s->write("access_token", "ya29.a0-token").ok());
    EXPECT_EQ(lookup(kService, "access_token"), "ya29.a0-token");
    EXPECT_EQ(lookup("com.example.other", "access_token"), std::nullopt);

    // Written by another program under our names: ours to read; under another service: not ours.
    store(kService, "refresh_token", "1//from-outside");
    store("com.example.other", "client_secret", "not-ours");
    EXPECT_EQ(*s->read("refresh_token"), "1//from-outside");
    EXPECT_EQ(*s->read("client_secret"), std::nullopt);

    ASSERT_TRUE(s->write("access_token", "").ok());
    ASSERT_TRUE(s->remove("refresh_token").ok());
    EXPECT_EQ(lookup(kService, "access_token"), std::nullopt);
    EXPECT_EQ(lookup(kService, "refresh_token"), std::nullopt);
    EXPECT_EQ(lookup("com.example.other", "client_secret"), "not-ours");
}
