/*
 * Runs one fixed sequence of reads, writes and removes against any store. It expects access_token
 * to be absent at the start and leaves all three names it touches removed.
 */
#pragma once
// What every secret store must do, checked against the fake and the real backends alike.
#include <gtest/gtest.h>

#include <string>

#include "platform/secret_store.h"

namespace fakes {

// Records a test failure on an error but returns nullopt, so the sequence goes on.
inline std::optional<std::string> read_ok(larkspur::platform::SecretStore& s, const std::string& name) {
    auto r = s.read(name);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : std::nullopt;
}

inline void expect_secret_store_contract(larkspur::platform::SecretStore& s) {
    EXPECT_EQ(read_ok(s, "access_token"), std::nullopt);
    ASSERT_TRUE(s.write("access_token", "ya29.first").ok());
    ASSERT_TRUE(s.write("refresh_token", "1//refresh").ok());
    EXPECT_EQ(read_ok(s, "access_token"), "ya29.first");
    ASSERT_TRUE(s.write("access_token", "ya29.second").ok());
    EXPECT_EQ(read_ok(s, "access_token"), "ya29.second");
    EXPECT_EQ(read_ok(s, "refresh_token"), "1//refresh");

    ASSERT_TRUE(s.remove("access_token").ok());
    EXPECT_EQ(read_ok(s, "access_token"), std::nullopt);
    EXPECT_EQ(read_ok(s, "refresh_token"), "1//refresh");
    ASSERT_TRUE(s.write("refresh_token", "").ok());  // the empty value deletes
    EXPECT_EQ(read_ok(s, "refresh_token"), std::nullopt);
    EXPECT_TRUE(s.remove("refresh_token").ok());  // nothing there: still fine
    // Writing an empty value to a name that is absent must also succeed.
    EXPECT_TRUE(s.write("client_secret", "").ok());

    ASSERT_TRUE(s.write("client_secret", "비밀 \"quoted\" = ;").ok());
    EXPECT_EQ(read_ok(s, "client_secret"), "비밀 \"quoted\" = ;");
    ASSERT_TRUE(s.remove("client_secret").ok());
}

}  // namespace fakes
