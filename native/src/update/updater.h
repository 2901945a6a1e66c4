#pragma once
// The self-update facility: manifest check, download, signature verification, then the platform's
// install step.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "json/value.h"
#include "net/http_client.h"
#include "support/result.h"

namespace larkspur::update {

using Headers = net::HttpHeaders;

struct PendingUpdate {
    config::SemVer version;
    std::string url;
    std::string signature;  // Base64 of the .minisig file
};

struct ManifestVerdict {
    std::optional<PendingUpdate> update;  // none when the manifest offers nothing newer
    json::Value meta;                     // {currentVersion, version, date, body, rawJson}, without rid
};

// What the platform does with a downloaded, verified update (replace the application and relaunch): the
// bundle is a file of the updater's, open for reading from its start and closed after the step.
using InstallStep = std::function<Status(const PendingUpdate& update, int bundle_fd)>;

struct UpdatePlatform {
    std::string target;  // the manifest's platform key, "linux-x86_64"
    InstallStep install;
};

// Reads a manifest {version, notes?, pub_date?, platforms: {<target>: {url, signature}}}. The download
// address must be https (or loopback http where the options allow it, for stand-in servers).
Result<ManifestVerdict> evaluate_manifest(std::string_view manifest_text, const config::SemVer& current,
                                          std::string_view target, const net::HttpOptions& http = {});

// The downloaded bytes against the signature and the configured key (both Base64 of the minisign files).
// A release signs its version into the trusted comment ("version:0.2.0", minisign -t): it must be named
// there and be the offered one, so an older release cannot be offered as a newer version.
inline constexpr std::string_view kVersionMark = "version:";
Status verify_update(std::string_view bytes, std::string_view signature_b64, std::string_view pubkey_b64,
                     const config::SemVer& offered);
// The same for a downloaded bundle's file, read from its start.
Status verify_update_file(int fd, std::string_view signature_b64, std::string_view pubkey_b64,
                          const config::SemVer& offered);

// The manifest is small; a longer answer is refused, not held.
inline constexpr size_t kManifestLimit = size_t(1) << 20;
// The bundle is written to a file as it arrives; a larger one is stopped and refused.
inline constexpr size_t kDownloadLimit = size_t(256) << 20;

// How the updater fetches: redirects followed (https only), 30 s to connect. total_timeout bounds the whole
// check (30 s); the download has no overall limit and goes on as long as it makes progress (it ends after
// stall_timeout, 60 s, without a byte).
net::HttpOptions updater_http_options();

class Updater {
public:
    Updater(config::UpdaterSettings settings, config::SemVer current, UpdatePlatform platform,
            net::HttpOptions http = updater_http_options(), size_t download_limit = kDownloadLimit)
        : settings_(std::move(settings)),
          current_(std::move(current)),
          platform_(std::move(platform)),
          http_(std::move(http)),
          download_limit_(download_limit) {
        // A loopback release server is reachable only where the settings say so (the test override).
        http_.allow_loopback_http = http_.allow_loopback_http || settings_.loopback_http;
    }

    // null when there is nothing newer; otherwise the update's metadata with its rid.
    Result<json::Value> check(const Headers& headers);
    // Sends {event: "Started"|"Progress"|"Finished", data} to on_event while downloading the bundle into a
    // file of its own (in the application's cache folder, gone once closed), then verifies the file and hands
    // it to the platform's install step. A bundle past the download limit is stopped and refused.
    Status download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event);

private:
    Result<std::string> fetch(const std::string& url, const Headers& headers, const net::HttpProgress* progress,
                              const net::HttpOptions& http);
    // Downloads into an unnamed file of ours, sending the events; answers it open for reading.
    Result<int> download(const PendingUpdate& u, const std::function<void(const json::Value&)>& emit);

    config::UpdaterSettings settings_;
    config::SemVer current_;
    UpdatePlatform platform_;
    net::HttpOptions http_;
    size_t download_limit_;
    std::mutex mu_;
    std::map<int64_t, PendingUpdate> pending_;
    int64_t next_rid_ = 1;
};

}  // namespace larkspur::update
