#pragma once
// The secret store on the freedesktop Secret Service (gnome-keyring, KWallet) through libsecret.
#include <memory>
#include <string>

#include "platform/secret_store.h"

namespace larkspur::platform::linux_desktop {

// Items carry the attributes service (this value: the application identifier) and account (the name),
// in the default collection.
std::shared_ptr<SecretStore> make_secret_store(std::string service);

}  // namespace larkspur::platform::linux_desktop
