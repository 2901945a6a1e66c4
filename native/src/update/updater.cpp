/*
 * Checks a release manifest, downloads the offered bundle and verifies it before the platform's
 * install step receives it. Updater::check fetches the first configured endpoint and passes it to
 * evaluate_manifest, which builds the metadata and an optional PendingUpdate; the pending update
 * is stored under a new rid, guarded by mu_. download_and_install looks up that rid and streams
 * the bundle through download into an unnamed file made by bundle_file. verify_update_file then
 * checks the minisign signature and the version named in its trusted comment, and only after that
 * does install get the descriptor.
 */
#include "update/updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "json/json.h"
#include "support/crypto.h"
#include "support/files.h"
#include "text/os_error.h"
#include "text/unicode.h"
#include "update/minisign.h"

namespace larkspur::update {

namespace {

namespace fs = std::filesystem;

// A missing member and a member of another type both come back null, so a manifest with "notes": 5
// gets a null body rather than an error.
const json::Value* string_member(const json::Value& o, const char* key) {
    const json::Value* v = o.find(key);
    return v && v->is_string() ? v : nullptr;
}

// Whole mebibytes are printed as such and everything else in bytes: 256 << 20 gives "256 MiB",
// while 1048577 gives "1048577 bytes".
std::string size_text(size_t bytes) {
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Owns a descriptor and closes it when it goes out of scope. A value of -1 means nothing is owned,
// which is how a descriptor is handed on without being closed.
struct OwnedFd {
    int fd = -1;
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
};

// An unnamed file in the cache folder's updates/, so that nothing of a download outlives it, whatever
// happens to the process.
Result<int> bundle_file() {
    const fs::path cache = TRY(config::app_cache_dir(config::APP_IDENTIFIER));
    const fs::path dir = cache / "updates";
    TRY(files::create_private_dirs(dir));
    // O_TMPFILE creates the file with no name in dir, so it disappears once its last descriptor is
    // closed.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Only these three errors are taken to mean that unnamed files are unavailable; any other
    // failure is reported as is.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return err(text::os_error_text(errno));
    // No unnamed files on this file system: a fresh name, let go of at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Six random bytes give an eight-character base64url name. O_EXCL makes a clash fail with
        // EEXIST, which leads to another try, up to 100 times.
        auto bytes = TRY(crypto::random_bytes(6));
        const fs::path file = dir / ("bundle-" + crypto::base64url_encode(bytes));
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::unlink(file.c_str());
            return fd;
        }
        if (errno != EEXIST) return err(text::os_error_text(errno));
    }
    // Every attempt collided with an existing name, so EEXIST is reported.
    return err(text::os_error_text(EEXIST));
}

// The version the release was signed as: a comment that names none gets no update (an old release signed
// with the default comment could be offered as any version).
Status check_signed_version(std::string_view comment, const config::SemVer& offered) {
    // Every word that carries the mark is checked, so a comment naming two versions fails unless
    // both equal the offered one.
    bool named = false;
    for (std::string_view word : text::split_white_space(comment)) {
        // Words without the prefix are skipped. For "version:0.2.0", the text after the mark,
        // "0.2.0", is parsed.
        if (word.substr(0, kVersionMark.size()) != kVersionMark) continue;
        auto version = config::SemVer::parse(word.substr(kVersionMark.size()));
        if (!version) return err("the update signature names an invalid version: " + std::string(word));
        if (version->compare(offered) != 0)
            return err("the update signature is for version " + version->text() + ", not for the offered " +
                       offered.text());
        named = true;
    }
    if (!named)
        return err("the update signature does not verify: its trusted comment names no version (" +
                   std::string(kVersionMark) + "X.Y.Z)");
    return ok_status();
}

// The decoded texts of the public-key file and the .minisig file, in the form minisign_verify
// takes them.
struct DecodedKeys {
    std::string key, sig;
};

// The key is decoded first, so when both are bad, the configured key is the one reported.
Result<DecodedKeys> decode_keys(std::string_view signature_b64, std::string_view pubkey_b64) {
    auto key = crypto::base64_decode(pubkey_b64);
    if (!key) return err("the configured updater public key is not valid Base64");
    auto sig = crypto::base64_decode(signature_b64);
    if (!sig) return err("the update signature is not valid Base64");
    return DecodedKeys{std::move(*key), std::move(*sig)};
}

}  // namespace

net::HttpOptions updater_http_options() {
    net::HttpOptions o;
    o.connect_timeout = std::chrono::seconds(30);
    o.total_timeout = std::chrono::seconds(30);
    o.stall_timeout = std::chrono::seconds(60);
    o.follow_redirects = true;
    o.user_agent = "larkspur-automation-updater";
    return o;
}

Result<ManifestVerdict> evaluate_manifest(std::string_view text, const config::SemVer& current,
                                          std::string_view target, const net::HttpOptions& http) {
    auto parsed = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err("the update manifest is not valid JSON: " + e->message);
    const json::Value& m = std::get<json::Value>(parsed);
    if (!m.is_object()) return err("the update manifest is not a JSON object");
    const json::Value* version = string_member(m, "version");
    if (!version) return err("the update manifest has no version");
    auto v = config::SemVer::parse(version->as_string());
    if (!v) return err("the update manifest has an invalid version: " + version->as_string());

    ManifestVerdict out;
    // The metadata is built before the version comparison, so it is returned even when nothing
    // newer is offered.
    json::Value meta = json::Value::object();
    meta.set("currentVersion", current.text());
    meta.set("version", v->text());
    const json::Value* date = string_member(m, "pub_date");
    meta.set("date", date ? json::Value(date->as_string()) : json::Value(nullptr));
    const json::Value* notes = string_member(m, "notes");
    meta.set("body", notes ? json::Value(notes->as_string()) : json::Value(nullptr));
    meta.set("rawJson", m);
    out.meta = std::move(meta);
    // A version equal to or older than current returns here without looking at platforms, so a
    // manifest with no entry for this target still succeeds when it offers nothing new.
    if (v->compare(current) <= 0) return out;

    const json::Value* platforms = m.find("platforms");
    const json::Value* entry = platforms ? platforms->find(target) : nullptr;
    if (!entry || !entry->is_object())
        return err("the update manifest has no entry for " + std::string(target));
    const json::Value* url = string_member(*entry, "url");
    const json::Value* sig = string_member(*entry, "signature");
    // The address is tested against the base HTTP options the download also starts from, so the
    // loopback allowance applies to both.
    if (!url || !net::check_fetchable_url(url->as_string(), http).ok())
        return err("the update manifest's download address is not an https URL");
    // An empty signature string is refused here instead of being left to fail at verification.
    if (!sig || sig->as_string().empty()) return err("the update manifest has no signature for " + std::string(target));
    out.update = PendingUpdate{*v, url->as_string(), sig->as_string()};
    return out;
}

Status verify_update(std::string_view bytes, std::string_view signature_b64, std::string_view pubkey_b64,
                     const config::SemVer& offered) {
    // minisign_verify answers the trusted comment only after the key id, the data signature and
    // the global signature all check out, so the version is read only from an authenticated
    // comment.
    const auto keys = TRY(decode_keys(signature_b64, pubkey_b64));
    auto comment = minisign_verify(keys.key, keys.sig, bytes);
    if (!comment) return err("the update signature does not verify: " + comment.error());
    return check_signed_version(*comment, offered);
}

Status verify_update_file(int fd, std::string_view signature_b64, std::string_view pubkey_b64,
                          const config::SemVer& offered) {
    const auto keys = TRY(decode_keys(signature_b64, pubkey_b64));
    auto comment = minisign_verify_file(keys.key, keys.sig, fd);
    if (!comment) return err("the update signature does not verify: " + comment.error());
    return check_signed_version(*comment, offered);
}

Result<std::string> Updater::fetch(const std::string& url, const Headers& headers, const net::HttpProgress* progress,
                                   const net::HttpOptions& http) {
    net::HttpClient client(http);
    auto r = TRY(client.request("GET", url, headers, {}, progress));
    // Any status other than 200, including other 2xx codes, counts as a failure.
    if (r.status != 200) return err("request to " + url + " failed with HTTP status " + std::to_string(r.status));
    return std::move(r.body);
}

Result<json::Value> Updater::check(const Headers& headers) {
    if (settings_.endpoints.empty()) return err("no update endpoint is configured");
    net::HttpOptions manifest_http = http_;
    // Only the manifest fetch gets the 1 MiB body cap; http_ itself stays unchanged for the
    // download.
    manifest_http.max_body_bytes = kManifestLimit;
    // Only the first endpoint is tried.
    auto body = TRY(fetch(settings_.endpoints.front(), headers, nullptr, manifest_http));
    auto verdict = TRY(evaluate_manifest(body, current_, platform_.target, http_));
    if (!verdict.update) return json::Value(nullptr);
    // rids are handed out under mu_ so that concurrent checks get distinct ids. Each check that
    // finds an update adds a new entry, even for the same version.
    std::lock_guard lock(mu_);
    int64_t rid = next_rid_++;
    pending_[rid] = *verdict.update;
    json::Value meta = json::Value::object();
    meta.set("rid", rid);
    // rid is set before the manifest metadata is copied in.
    for (auto& m : verdict.meta.as_object()) meta.set(m.first, m.second);
    return meta;
}

Status Updater::download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event) {
    PendingUpdate u;
    {
        // The entry is copied out under the lock, so the download and install run without holding
        // mu_. The entry stays in pending_, so the same rid can be used again.
        std::lock_guard lock(mu_);
        auto it = pending_.find(rid);
        if (it == pending_.end()) return err("no pending update with this id; check for updates first");
        u = it->second;
    }
    // Refuses a stored update that is not newer than the running version.
    if (u.version.compare(current_) <= 0) return err("the offered update is not newer than the running version");
    // Wraps on_event so that an empty callback is simply skipped.
    auto emit = [&](json::Value ev) {
        if (on_event) on_event(ev);
    };
    // bundle owns the descriptor from here, so it is closed after install returns or on any
    // failure below.
    OwnedFd bundle{TRY(download(u, emit))};
    // Finished is sent once the bytes are in but before the signature is checked, so a Finished
    // event does not mean the bundle was accepted.
    emit(json::Value::object().set("event", "Finished"));
    TRY(verify_update_file(bundle.fd, u.signature, settings_.pubkey, u.version));
    // This is checked only after verification, so a platform without an install step still reports
    // signature failures first.
    if (!platform_.install) return err("installing updates is not supported on this platform");
    return platform_.install(u, bundle.fd);
}

Result<int> Updater::download(const PendingUpdate& u, const std::function<void(const json::Value&)>& emit) {
    auto made = bundle_file();
    if (!made) return err("the update cannot be downloaded: no file to keep it in: " + made.error());
    OwnedFd file{*made};
    std::optional<int64_t> announced;
    size_t written = 0;
    bool over = false;
    int write_error = 0;
    net::HttpProgress progress;
    // started records the announced length, if any, and the body callback then also checks that
    // length against the limit.
    progress.started = [&](std::optional<int64_t> length) {
        announced = length;
        json::Value data = json::Value::object();
        if (length) data.set("contentLength", *length);
        emit(json::Value::object().set("event", "Started").set("data", std::move(data)));
    };
    progress.chunk = [&](size_t n) {
        emit(json::Value::object().set("event", "Progress").set("data",
                                                                  json::Value::object().set("chunkLength", int64_t(n))));
    };
    progress.body = [&](std::string_view piece) {
        // Refuses as soon as the announced length or the running total would pass the limit. With
        // a 256 MiB limit, 268435000 bytes already written and a 1000-byte piece give 268436000 >
        // 268435456, so the piece is not written and false is returned.
        if ((announced && *announced > int64_t(download_limit_)) || written + piece.size() > download_limit_) {
            over = true;
            return false;
        }
        // write may take only part of the piece, so the loop writes the rest and retries after
        // EINTR.
        while (!piece.empty()) {
            ssize_t n = ::write(file.fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                write_error = errno;
                return false;
            }
            piece.remove_prefix(size_t(n));
            written += size_t(n);
        }
        return true;
    };
    // As long as it takes while bytes keep coming.
    net::HttpOptions download_http = http_;
    // A zero total timeout lifts the overall bound, leaving the stall timeout to end a download
    // that stops sending.
    download_http.total_timeout = std::chrono::milliseconds(0);
    auto fetched = fetch(u.url, {}, &progress, download_http);
    // The callback's own reasons are checked before the fetch result, so the message names the
    // limit or the write error rather than the stopped transfer.
    if (over) return err("the update is larger than " + size_text(download_limit_) + "; its download was stopped");
    if (write_error) return err("the update could not be written: " + text::os_error_text(write_error));
    if (!fetched) return err(fetched.error());
    // Clearing file.fd hands the descriptor to the caller instead of closing it.
    int fd = file.fd;
    file.fd = -1;
    return fd;
}

}  // namespace larkspur::update
