#pragma once
// The secret store on the freedesktop Secret Service (gnome-keyring, KWallet) through libsecret.
#include <chrono>
#include <memory>
#include <string>

#include "platform/secret_store.h"

namespace larkspur::platform::linux_desktop {

// What a keyring call answers when it has not answered within its time limit.
inline constexpr const char* kKeyringNoAnswerText =
    "the keyring did not answer: it may be locked or waiting for its password";
// Long enough for a person to answer the keyring's password prompt.
inline constexpr std::chrono::milliseconds kKeyringTimeLimit{60000};

// Items carry the attributes service (this value: the application identifier) and account (the name),
// in the default collection. Every call ends within `limit`.
std::shared_ptr<SecretStore> make_secret_store(std::string service,
                                               std::chrono::milliseconds limit = kKeyringTimeLimit);

}  // namespace larkspur::platform::linux_desktop
