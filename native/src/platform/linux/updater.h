#pragma once
// The self-update facility: manifest check, download, signature verification. This platform has no
// application bundle to replace, so installing is refused after the download has been verified.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "json/value.h"
#include "support/result.h"

namespace larkspur::platform::linux_shell {

struct PendingUpdate {
    config::SemVer version;
    std::string url;
    std::string signature;  // Base64 of the .minisig file
};

struct ManifestVerdict {
    std::optional<PendingUpdate> update;  // none when the manifest offers nothing newer
    json::Value meta;                     // {currentVersion, version, date, body, rawJson}, without rid
};

// "linux-x86_64", "linux-aarch64", ...
std::string update_target();

// Reads a manifest {version, notes?, pub_date?, platforms: {<target>: {url, signature}}}.
Result<ManifestVerdict> evaluate_manifest(std::string_view manifest_text, const config::SemVer& current,
                                          std::string_view target, bool loopback_http = false);

// The downloaded bytes against the signature and the configured key (both Base64 of the minisign files).
Status verify_update(std::string_view bytes, std::string_view signature_b64, std::string_view pubkey_b64);

using Headers = std::vector<std::pair<std::string, std::string>>;
// progress(kind, n): kind 0 = started (n = content length or -1), 1 = chunk of n bytes.
// Only https, or plain http to the loopback host when `loopback_http` is set.
Result<std::string> https_get(const std::string& url, const Headers& headers,
                              const std::function<void(int, int64_t)>& progress = {}, bool loopback_http = false);

class Updater {
public:
    Updater(config::UpdaterSettings settings, config::SemVer current)
        : settings_(std::move(settings)), current_(std::move(current)) {}

    // null when there is nothing newer; otherwise the update's metadata with its rid.
    Result<json::Value> check(const Headers& headers);
    // Sends {event: "Started"|"Progress"|"Finished", data} to on_event. Always ends in an error here.
    Status download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event);

private:
    config::UpdaterSettings settings_;
    config::SemVer current_;
    std::mutex mu_;
    std::map<int64_t, PendingUpdate> pending_;
    int64_t next_rid_ = 1;
};

}  // namespace larkspur::platform::linux_shell
