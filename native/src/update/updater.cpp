#include "update/updater.h"

#include "json/json.h"
#include "support/crypto.h"
#include "text/unicode.h"
#include "update/minisign.h"

namespace larkspur::update {

namespace {

const json::Value* string_member(const json::Value& o, const char* key) {
    const json::Value* v = o.find(key);
    return v && v->is_string() ? v : nullptr;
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
    json::Value meta = json::Value::object();
    meta.set("currentVersion", current.text());
    meta.set("version", v->text());
    const json::Value* date = string_member(m, "pub_date");
    meta.set("date", date ? json::Value(date->as_string()) : json::Value(nullptr));
    const json::Value* notes = string_member(m, "notes");
    meta.set("body", notes ? json::Value(notes->as_string()) : json::Value(nullptr));
    meta.set("rawJson", m);
    out.meta = std::move(meta);
    if (v->compare(current) <= 0) return out;

    const json::Value* platforms = m.find("platforms");
    const json::Value* entry = platforms ? platforms->find(target) : nullptr;
    if (!entry || !entry->is_object())
        return err("the update manifest has no entry for " + std::string(target));
    const json::Value* url = string_member(*entry, "url");
    const json::Value* sig = string_member(*entry, "signature");
    if (!url || !net::check_fetchable_url(url->as_string(), http).ok())
        return err("the update manifest's download address is not an https URL");
    if (!sig || sig->as_string().empty()) return err("the update manifest has no signature for " + std::string(target));
    out.update = PendingUpdate{*v, url->as_string(), sig->as_string()};
    return out;
}

Status verify_update(std::string_view bytes, std::string_view signature_b64, std::string_view pubkey_b64,
                     const config::SemVer& offered) {
    auto key = crypto::base64_decode(pubkey_b64);
    if (!key) return err("the configured updater public key is not valid Base64");
    auto sig = crypto::base64_decode(signature_b64);
    if (!sig) return err("the update signature is not valid Base64");
    auto comment = minisign_verify(*key, *sig, bytes);
    if (!comment) return err("the update signature does not verify: " + comment.error());
    // The version the release was signed as: no comment that names one, no update (an old release signed
    // with the default comment could be offered as any version).
    bool named = false;
    for (std::string_view word : text::split_white_space(*comment)) {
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

Result<std::string> Updater::fetch(const std::string& url, const Headers& headers, const net::HttpProgress* progress,
                                   const net::HttpOptions& http) {
    net::HttpClient client(http);
    auto r = TRY(client.request("GET", url, headers, {}, progress));
    if (r.status != 200) return err("request to " + url + " failed with HTTP status " + std::to_string(r.status));
    return std::move(r.body);
}

Result<json::Value> Updater::check(const Headers& headers) {
    if (settings_.endpoints.empty()) return err("no update endpoint is configured");
    net::HttpOptions manifest_http = http_;
    manifest_http.max_body_bytes = kManifestLimit;
    auto body = TRY(fetch(settings_.endpoints.front(), headers, nullptr, manifest_http));
    auto verdict = TRY(evaluate_manifest(body, current_, platform_.target, http_));
    if (!verdict.update) return json::Value(nullptr);
    std::lock_guard lock(mu_);
    int64_t rid = next_rid_++;
    pending_[rid] = *verdict.update;
    json::Value meta = json::Value::object();
    meta.set("rid", rid);
    for (auto& m : verdict.meta.as_object()) meta.set(m.first, m.second);
    return meta;
}

Status Updater::download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event) {
    PendingUpdate u;
    {
        std::lock_guard lock(mu_);
        auto it = pending_.find(rid);
        if (it == pending_.end()) return err("no pending update with this id; check for updates first");
        u = it->second;
    }
    if (u.version.compare(current_) <= 0) return err("the offered update is not newer than the running version");
    auto emit = [&](json::Value ev) {
        if (on_event) on_event(ev);
    };
    net::HttpProgress progress;
    progress.started = [&](std::optional<int64_t> length) {
        json::Value data = json::Value::object();
        if (length) data.set("contentLength", *length);
        emit(json::Value::object().set("event", "Started").set("data", std::move(data)));
    };
    progress.chunk = [&](size_t n) {
        emit(json::Value::object().set("event", "Progress").set("data",
                                                                  json::Value::object().set("chunkLength", int64_t(n))));
    };
    // As long as it takes while bytes keep coming.
    net::HttpOptions download_http = http_;
    download_http.total_timeout = std::chrono::milliseconds(0);
    auto bytes = TRY(fetch(u.url, {}, &progress, download_http));
    emit(json::Value::object().set("event", "Finished"));
    if (auto ok = verify_update(bytes, u.signature, settings_.pubkey, u.version); !ok) return ok;
    if (!platform_.install) return err("installing updates is not supported on this platform");
    return platform_.install(u, std::move(bytes));
}

}  // namespace larkspur::update
