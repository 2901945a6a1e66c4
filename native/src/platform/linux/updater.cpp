/*
 * Checks an update manifest, downloads the offered file with libcurl and verifies its minisign
 * signature. evaluate_manifest turns manifest JSON into metadata and, when the version is newer, a
 * PendingUpdate. Updater::check fetches the first endpoint and files that PendingUpdate under a
 * fresh rid. download_and_install looks the rid up, streams the file while turning curl progress
 * into events, verifies it, and then returns an error because nothing is installed. mu_ guards the
 * pending map and the rid counter.
 */
#include "platform/linux/updater.h"

#include <curl/curl.h>
#include <sys/utsname.h>

#include "config/update_source.h"
#include "json/json.h"
#include "platform/linux/minisign.h"

namespace larkspur::platform::linux_shell {

namespace {

// A missing member and a member that is not a string both give null, so callers treat them the
// same.
const json::Value* string_member(const json::Value& o, const char* key) {
    const json::Value* v = o.find(key);
    return v && v->is_string() ? v : nullptr;
}

// State handed to on_write through CURLOPT_WRITEDATA. progress points at the caller's function,
// which must outlive the transfer. started records whether the Started report went out, and curl
// is kept to query the content length.
struct Transfer {
    std::string body;
    const std::function<void(int, int64_t)>* progress = nullptr;
    bool started = false;
    CURL* curl = nullptr;
};

// Returning len tells curl that every byte was taken. Example: a 16884-byte file in chunks of
// 16384 and 500 reports (0,16884), (1,16384), (1,500); an unknown length reports -1.
size_t on_write(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // progress may point at an empty std::function, hence the second test.
    if (t->progress && *t->progress) {
        if (!t->started) {
            t->started = true;
            curl_off_t cl = -1;
            curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
            (*t->progress)(0, cl);
        }
        (*t->progress)(1, int64_t(len));
    }
    t->body.append(data, len);
    return len;
}

}  // namespace

std::string update_target() {
    utsname u{};
    uname(&u);
    return std::string("linux-") + u.machine;
}

Result<ManifestVerdict> evaluate_manifest(std::string_view text, const config::SemVer& current,
                                          std::string_view target, bool loopback_http) {
    auto parsed = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err("the update manifest is not valid JSON: " + e->message);
    const json::Value& m = std::get<json::Value>(parsed);
    if (!m.is_object()) return err("the update manifest is not a JSON object");
    const json::Value* version = string_member(m, "version");
    if (!version) return err("the update manifest has no version");
    auto v = config::SemVer::parse(version->as_string());
    if (!v) return err("the update manifest has an invalid version: " + version->as_string());

    ManifestVerdict out;
    // The metadata is built before the version comparison, so an offer that is not newer still
    // returns meta, with update left empty.
    json::Value meta = json::Value::object();
    meta.set("currentVersion", current.text());
    meta.set("version", v->text());
    const json::Value* date = string_member(m, "pub_date");
    // A missing pub_date or notes becomes JSON null rather than an absent key.
    meta.set("date", date ? json::Value(date->as_string()) : json::Value(nullptr));
    const json::Value* notes = string_member(m, "notes");
    meta.set("body", notes ? json::Value(notes->as_string()) : json::Value(nullptr));
    meta.set("rawJson", m);
    out.meta = std::move(meta);
    // An equal or older version returns before platforms is read, so a manifest with no entry for
    // this target is accepted in that case.
    if (v->compare(current) <= 0) return out;

    const json::Value* platforms = m.find("platforms");
    const json::Value* entry = platforms ? platforms->find(target) : nullptr;
    if (!entry || !entry->is_object())
        return err("the update manifest has no entry for " + std::string(target));
    const json::Value* url = string_member(*entry, "url");
    const json::Value* sig = string_member(*entry, "signature");
    if (!url || !config::update_url_allowed(url->as_string(), loopback_http))
        return err("the update manifest's download address is not an https URL");
    if (!sig || sig->as_string().empty()) return err("the update manifest has no signature for " + std::string(target));
    out.update = PendingUpdate{*v, url->as_string(), sig->as_string()};
    return out;
}

// Both Base64 inputs are decoded first so the error names which one is malformed.
Status verify_update(std::string_view bytes, std::string_view signature_b64, std::string_view pubkey_b64) {
    auto key = base64_decode(pubkey_b64);
    if (!key) return err("the configured updater public key is not valid Base64");
    auto sig = base64_decode(signature_b64);
    if (!sig) return err("the update signature is not valid Base64");
    if (auto ok = minisign_verify(*key, *sig, bytes); !ok) return err("the update signature does not verify: " + ok.error());
    return ok_status();
}

Result<std::string> https_get(const std::string& url, const Headers& headers,
                              const std::function<void(int, int64_t)>& progress, bool loopback_http) {
    // The address is checked before any curl setup.
    if (!config::update_url_allowed(url, loopback_http)) return err("only https addresses are fetched: " + url);
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it exactly once for the process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return err("unable to start an HTTP request");
    Transfer t;
    t.progress = &progress;
    t.curl = curl;
    curl_slist* list = nullptr;
    for (const auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the first request may use plain http, and only when loopback_http is set; redirects are
    // limited to https, so a redirect cannot downgrade. Up to 10 redirects and a 30 s connect
    // timeout are allowed, with no overall time limit.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, loopback_http ? "http,https" : "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Keeps curl from using signals for timeouts, which suits a multithreaded process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "larkspur-automation-updater");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status is read before cleanup, because the handle is freed afterwards.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(list);
    if (rc != CURLE_OK) return err(std::string("request to ") + url + " failed: " + curl_easy_strerror(rc));
    // Only 200 counts as success; with redirects followed, this is the final response's status.
    if (status != 200) return err("request to " + url + " failed with HTTP status " + std::to_string(status));
    return std::move(t.body);
}

Result<json::Value> Updater::check(const Headers& headers) {
    if (settings_.endpoints.empty()) return err("no update endpoint is configured");
    // Only the first configured endpoint is tried, and no progress is reported for the manifest.
    auto body = https_get(settings_.endpoints.front(), headers, {}, settings_.loopback_http);
    if (!body) return err(body.error());
    auto verdict = evaluate_manifest(*body, current_, update_target(), settings_.loopback_http);
    if (!verdict) return err(verdict.error());
    if (!verdict->update) return json::Value(nullptr);
    std::lock_guard lock(mu_);
    // rids start at 1 and increase, and every check that finds an update files a new entry.
    int64_t rid = next_rid_++;
    pending_[rid] = *verdict->update;
    json::Value meta = json::Value::object();
    meta.set("rid", rid);
    // The manifest metadata is copied in after rid.
    for (auto& m : verdict->meta.as_object()) meta.set(m.first, m.second);
    return meta;
}

Status Updater::download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event) {
    PendingUpdate u;
    {
        std::lock_guard lock(mu_);
        auto it = pending_.find(rid);
        if (it == pending_.end()) return err("no pending update with this id; check for updates first");
        // The entry is copied out under the lock, so the download runs without holding mu_.
        u = it->second;
    }
    if (u.version.compare(current_) <= 0) return err("the offered update is not newer than the running version");
    // Maps https_get's progress kinds to events: kind 0 becomes Started, with contentLength only
    // when the length is known (n >= 0), and kind 1 becomes Progress carrying the chunk size.
    auto progress = [&](int kind, int64_t n) {
        json::Value ev = json::Value::object();
        if (kind == 0) {
            json::Value data = json::Value::object();
            if (n >= 0) data.set("contentLength", n);
            ev.set("event", "Started").set("data", std::move(data));
        } else {
            ev.set("event", "Progress").set("data", json::Value::object().set("chunkLength", n));
        }
        if (on_event) on_event(ev);
    };
    auto bytes = https_get(u.url, {}, progress, settings_.loopback_http);
    if (!bytes) return err(bytes.error());
    if (on_event) on_event(json::Value::object().set("event", "Finished"));
    // A verification failure is returned as it stands; success still falls through to the error
    // below.
    if (auto ok = verify_update(*bytes, u.signature, settings_.pubkey); !ok) return ok;
    return err(
        "Installing updates is not supported on this platform: there is no application bundle to replace "
        "(the downloaded update " + u.version.text() + " was verified and discarded)");
}

}  // namespace larkspur::platform::linux_shell
