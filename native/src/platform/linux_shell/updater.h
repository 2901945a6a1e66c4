#pragma once
// The updater as this platform runs it. There is no application bundle to replace here, so installing
// is refused once the download has been verified.
#include <string>

#include "update/updater.h"

namespace larkspur::platform::linux_shell {

// "linux-x86_64", "linux-aarch64", ...
std::string update_target();

// The install step of this platform: refuses, naming the verified version.
Status refuse_install(const update::PendingUpdate& update, int bundle_fd);

class Updater : public update::Updater {
public:
    Updater(config::UpdaterSettings settings, config::SemVer current,
            net::HttpOptions http = update::updater_http_options())
        : update::Updater(std::move(settings), std::move(current), {update_target(), refuse_install},
                          std::move(http)) {}
};

}  // namespace larkspur::platform::linux_shell
