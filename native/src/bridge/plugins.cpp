/*
 * Serves the shell's plug-in commands for the page. call picks a branch by the full key, answering
 * at once for quick commands and through answer_later, on the shared blocking pool, for those that
 * wait on the host; the argument helpers accept only the exact JSON type asked for. Automation
 * commands reach automation_call only when the table was built with automation on; otherwise they
 * fall to the final unsupported refusal.
 */
#include "bridge/plugins.h"

#include <cstdint>
#include <optional>

#include "bridge/gate.h"
#include "json/json.h"
#include "support/blocking_pool.h"

namespace larkspur::bridge {

namespace {

std::optional<std::string> string_arg(const json::Value& args, const char* key) {
    const json::Value* v = args.find(key);
    // Only a JSON string counts; a number or a missing key gives nullopt, which callers turn into
    // an empty name or a rejection.
    if (v && v->is_string()) return v->as_string();
    return std::nullopt;
}

std::optional<int64_t> integer_arg(const json::Value& args, const char* key) {
    const json::Value* v = args.find(key);
    if (v && v->type() == json::Type::Int) return v->as_int();
    // Unsigned values above INT64_MAX, floats and strings all give nullopt.
    if (v && v->type() == json::Type::UInt && v->as_uint() <= uint64_t(INT64_MAX)) return int64_t(v->as_uint());
    return std::nullopt;
}

// Runs a blocking plug-in body on the blocking pool, off the window's thread, and answers with its outcome.
template <class Body>
void answer_later(std::shared_ptr<platform::Responder> r, Body body) {
    // The task holds its own copy of the responder pointer, so the responder lives until the body
    // has answered; the caller returns before the body runs.
    BlockingPool::shared().submit([r, body = std::move(body)]() mutable { body(*r); });
}

}  // namespace

PluginTable::PluginTable(const config::AppContext& context, std::set<std::string> plugins, bool automation,
                         ListenerRegistry& listeners, platform::App& app, ShellHost& host)
    : context_(context),
      plugins_(std::move(plugins)),
      automation_(automation),
      listeners_(listeners),
      app_(app),
      host_(host) {}

bool PluginTable::is_automation_command(const std::string& key) { return key.rfind("plugin:automation|", 0) == 0; }

void PluginTable::call(const std::string& key, const json::Value& args, std::shared_ptr<platform::Responder> r) {
    if (automation_ && is_automation_command(key)) return automation_call(key, args, std::move(r));
    const auto bar = key.find('|');
    // The module is the text between the 7-character "plugin:" prefix and the first '|':
    // "plugin:shell|open" gives "shell". Only these four modules need registering; event, path and
    // app commands are always served.
    const std::string module = key.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    if ((module == "shell" || module == "updater" || module == "process" || module == "global-shortcut") &&
        !plugins_.count(module))
        return r->reject("plugin " + module + " is not registered");

    if (key == "plugin:event|listen" || key == "plugin:event|unlisten") {
        const bool listen = key == "plugin:event|listen";
        const std::string event = string_arg(args, "event").value_or("");
        if (auto ok = check_event_name(event); !ok) return r->reject(ok.error());
        // listen takes the id from "handler", unlisten from "eventId"; a float or string id is
        // rejected.
        auto id = integer_arg(args, listen ? "handler" : "eventId");
        if (!id) return r->reject(key + ": missing listener id");
        if (listen) {
            listeners_.listen(event, *id);
            // The answer is the id itself, as a JSON number text.
            return r->resolve(std::to_string(*id));
        }
        listeners_.unlisten(event, *id);
        // Unlistening a name or id never registered is a no-op and still resolves.
        return r->resolve("null");
    }
    if (key == "plugin:event|emit" || key == "plugin:event|emit_to") {
        const std::string event = string_arg(args, "event").value_or("");
        // Emitting is never served here: an application-owned name gets the page-event error, any
        // other name the unsupported one.
        if (is_native_event(event)) return r->reject(check_page_event(event).error());
        return r->reject(key + ": not supported on this platform");
    }
    if (key == "plugin:path|resolve_directory") {
        // The one folder the interface asks for.
        const std::string dir = string_arg(args, "directory").value_or("");
        if (dir != "desktop") return r->reject(key + ": unknown directory \"" + dir + "\"");
        auto path = host_.desktop_dir();
        if (!path) return r->reject(key + ": " + path.error());
        return r->resolve(json::quote(*path));
    }
    if (key == "plugin:app|name") return r->resolve(json::quote(context_.package.name));
    if (key == "plugin:app|version") return r->resolve(json::quote(context_.package.version.text()));
    if (key == "plugin:shell|open") {
        auto path = string_arg(args, "path");
        if (!path) return r->reject("plugin:shell|open: missing the address to open");
        // The address is checked on the caller's thread, so a refused one is answered without a
        // pool task; the task captures this, so the table must outlive it.
        if (auto ok = check_open_url(*path); !ok) return r->reject(ok.error());
        return answer_later(r, [this, url = *path](platform::Responder& out) {
            auto st = host_.open_outside(url);
            if (st.ok()) out.resolve("null");
            else out.reject(st.error());
        });
    }
    if (key == "plugin:process|exit") {
        // Resolving first lets the page get its answer before quit ends the loop; a missing code
        // exits with 0.
        r->resolve("null");
        host_.quit(int(integer_arg(args, "code").value_or(0)));
        return;
    }
    if (key == "plugin:process|restart") {
        auto st = host_.restart();
        // restart returns only on failure, so either outcome is a rejection, a success status with
        // the generic message.
        return r->reject(st.ok() ? std::string("unable to restart the application") : st.error());
    }
    if (key == "plugin:updater|check") {
        UpdateHeaders headers;
        // Only two-string pairs are kept; malformed entries are skipped without an error, and the
        // list is copied into the task.
        if (const json::Value* h = args.find("headers"); h && h->is_array())
            for (const auto& pair : h->as_array())
                if (pair.is_array() && pair.as_array().size() == 2 && pair.as_array()[0].is_string() &&
                    pair.as_array()[1].is_string())
                    headers.emplace_back(pair.as_array()[0].as_string(), pair.as_array()[1].as_string());
        return answer_later(r, [this, headers](platform::Responder& out) {
            auto meta = host_.check_update(headers);
            // When nothing is newer the metadata is null and the page receives the text "null".
            if (meta) out.resolve(json::write_compact(*meta));
            else out.reject(meta.error());
        });
    }
    if (key == "plugin:updater|download_and_install") {
        auto rid = integer_arg(args, "rid");
        auto channel = integer_arg(args, "onEvent");
        if (!rid) return r->reject("plugin:updater|download_and_install: missing the update id");
        return answer_later(r, [this, rid = *rid, channel](platform::Responder& out) {
            // Progress events go to the page callback named by onEvent; without that id they are
            // dropped.
            auto st = host_.download_and_install(rid, [this, channel](const json::Value& ev) {
                if (channel) host_.run_callback(*channel, json::write_compact(ev));
            });
            if (st.ok()) out.resolve("null");
            else out.reject(st.error());
        });
    }
    // Any key no branch matched ends here, an automation key included when automation is off.
    r->reject(key + ": not supported on this platform");
}

void PluginTable::automation_call(const std::string& key, const json::Value& args,
                                  std::shared_ptr<platform::Responder> r) {
    // Test-only: an event emitted from a thread of its own, as the background threads do. The page may
    // not pass itself off as a trigger: the application's own names are refused here as everywhere.
    if (key == "plugin:automation|emit_from_thread") {
        std::string name = string_arg(args, "event").value_or("");
        if (auto ok = check_page_event(name); !ok) return r->reject(ok.error());
        const json::Value* payload = args.find("payload");
        // A missing payload is sent as the text "null".
        std::string text = payload ? json::write_compact(*payload) : "null";
        return answer_later(r, [this, name, text](platform::Responder& out) {
            app_.deliver_event(name, text);
            out.resolve("null");
        });
    }
    if (key == "plugin:automation|ready") return r->resolve("null");
    // Test-only: whether the page listens for an event yet, so that the driver waits for that itself.
    if (key == "plugin:automation|listening")
        return r->resolve(listeners_.has_listener(string_arg(args, "event").value_or("")) ? "true" : "false");
    r->reject(key + ": not supported on this platform");
}

}  // namespace larkspur::bridge
