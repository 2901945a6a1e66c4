// The command table and the argument readers.
#include "commands/mod.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "commands/apps.h"
#include "commands/automation.h"
#include "commands/clipboard.h"
#include "commands/google.h"
#include "commands/permissions.h"
#include "commands/recorder.h"
#include "commands/system/actions.h"
#include "commands/web.h"
#include "commands/workflows.h"
#include "json/json.h"
#include "support/blocking_pool.h"

namespace larkspur {

namespace {

// Reads the arguments of one call; the first failure is kept and later reads do nothing.
class Args {
public:
    explicit Args(const Call& call) : call_(call) {}

    bool failed() const { return failure_.has_value(); }
    const std::string& failure() const { return *failure_; }

    std::string string(const char* key) {
        const json::Value* v = lookup(key, false);
        if (!v) return {};
        if (!v->is_string()) return fail(key, expected(*v, "a string")), std::string();
        return v->as_string();
    }

    std::optional<std::string> optional_string(const char* key) {
        const json::Value* v = lookup(key, true);
        if (!v || v->is_null()) return std::nullopt;
        if (!v->is_string()) return fail(key, expected(*v, "a string")), std::nullopt;
        return v->as_string();
    }

    std::vector<std::string> string_list(const char* key) {
        const json::Value* v = lookup(key, false);
        if (!v) return {};
        if (!v->is_array()) return fail(key, expected(*v, "a sequence")), std::vector<std::string>();
        std::vector<std::string> out;
        for (const auto& e : v->as_array()) {
            if (!e.is_string()) return fail(key, expected(e, "a string")), std::vector<std::string>();
            out.push_back(e.as_string());
        }
        return out;
    }

    bool boolean(const char* key) {
        const json::Value* v = lookup(key, false);
        if (!v) return false;
        if (!v->is_bool()) return fail(key, expected(*v, "a boolean")), false;
        return v->as_bool();
    }

    std::optional<bool> optional_boolean(const char* key) {
        const json::Value* v = lookup(key, true);
        if (!v || v->is_null()) return std::nullopt;
        if (!v->is_bool()) return fail(key, expected(*v, "a boolean")), std::nullopt;
        return v->as_bool();
    }

    int32_t i32(const char* key) {
        const json::Value* v = lookup(key, false);
        if (!v) return 0;
        if (v->type() == json::Type::Int && v->as_int() >= INT32_MIN && v->as_int() <= INT32_MAX)
            return static_cast<int32_t>(v->as_int());
        if (v->is_integer())
            return fail(key, "invalid value: " + json::describe_unexpected(*v) + ", expected i32"), 0;
        return fail(key, expected(*v, "i32")), 0;
    }

    // Any value, null included; the caller's decoder reads it into its own type.
    const json::Value* raw(const char* key) { return lookup(key, false); }

    template <class T>
    std::optional<T> decoded(const char* key, const std::function<Result<T>(const json::Value&)>& decode) {
        const json::Value* v = raw(key);
        if (!v) return std::nullopt;
        Result<T> r = decode(*v);
        if (!r.ok()) return fail(key, r.error()), std::nullopt;
        return std::move(r).value();
    }

private:
    // The value under key, or null (absent; for required kinds the missing-key failure is recorded).
    const json::Value* lookup(const char* key, bool optional) {
        if (failed()) return nullptr;
        if (call_.bytes_payload) {
            fail(key, "command " + call_.name + " expected a value for key " + key +
                          " but the IPC call used a bytes payload");
            return nullptr;
        }
        const json::Value* v = call_.args ? call_.args->find(key) : nullptr;
        if (!v && !optional) fail(key, "command " + call_.name + " missing required key " + key);
        return v;
    }

    static std::string expected(const json::Value& v, const char* what) {
        return "invalid type: " + json::describe_unexpected(v) + ", expected " + what;
    }

    void fail(const char* key, const std::string& inner) {
        if (!failed()) failure_ = "invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + inner;
    }

    const Call& call_;
    std::optional<std::string> failure_;
};

// Answer forms.
void answer(Responder& r, Result<std::string> res) {
    if (res.ok()) r.resolve(json::quote(res.value()));
    else r.reject(res.error());
}
void answer(Responder& r, Result<bool> res) {
    if (res.ok()) r.resolve(res.value() ? "true" : "false");
    else r.reject(res.error());
}
void answer(Responder& r, Status res) {
    if (res.ok()) r.resolve("null");
    else r.reject(res.error());
}
void answer(Responder& r, Result<JsonText> res) {
    if (res.ok()) r.resolve(std::move(res.value().text));
    else r.reject(res.error());
}
void answer(Responder& r, Result<std::optional<std::string>> res) {
    if (!res.ok()) r.reject(res.error());
    else if (res.value()) r.resolve(json::quote(*res.value()));
    else r.resolve("null");
}

// Runs a command wrapper so that exactly one answer goes out, whatever the body does.
template <class Body>
void guarded(Responder& r, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        r.reject(std::string("internal error: ") + e.what());
    } catch (...) {
        r.reject("internal error");
    }
}

using Handler = void (*)(Call&, Args&, platform::App&, Responder&);

struct Command {
    std::string_view name;
    Handler run;
};

#define ARGS_OR_REJECT \
    if (a.failed()) return r.reject(a.failure())

const Command kCommands[] = {
    {"web_extract",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto browser = a.string("browser");
         auto kind = a.string("kind");
         auto selector = a.string("selector");
         auto output = a.string("output");
         ARGS_OR_REJECT;
         answer(r, web_extract(app, browser, kind, selector, output));
     }},
    {"get_app_icon", nullptr},  // asynchronous, see handle_invoke
    {"web_navigate",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto browser = a.string("browser");
         auto url = a.string("url");
         auto new_tab = a.optional_boolean("newTab");
         ARGS_OR_REJECT;
         answer(r, web_navigate(app, browser, url, new_tab));
     }},
    {"start_capture", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, start_capture(app)); }},
    {"cancel_capture", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, cancel_capture(app)); }},
    {"load_workflows", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, load_workflows_command(app)); }},
    {"save_workflows",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto list = a.decoded<std::vector<SavedWorkflow>>("workflows", decode_workflow_list);
         ARGS_OR_REJECT;
         answer(r, save_workflows(app, *list));
     }},
    {"get_app_identity", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, get_app_identity(app)); }},
    {"show_notification",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto title = a.string("title");
         auto message = a.string("message");
         ARGS_OR_REJECT;
         answer(r, show_notification(app, title, message));
     }},
    {"focus_main_window",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         bool pin_top = a.boolean("pinTop");
         ARGS_OR_REJECT;
         answer(r, focus_main_window(app, pin_top));
     }},
    {"simulate_shortcut",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto modifiers = a.string_list("modifiers");
         auto key = a.string("key");
         auto code = a.optional_string("code");
         ARGS_OR_REJECT;
         answer(r, simulate_shortcut(app, modifiers, key, code));
     }},
    {"control_system_app",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto app_name = a.string("appName");
         auto action = a.string("action");
         ARGS_OR_REJECT;
         answer(r, control_system_app(app, app_name, action));
     }},
    {"web_click_selector",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto browser = a.string("browser");
         auto script = a.string("script");
         ARGS_OR_REJECT;
         answer(r, web_click_selector(app, browser, script));
     }},
    {"google_oauth_start",
     [](Call& c, Args&, platform::App& app, Responder&) {
         // Answered from the sign-in's own thread; the command thread goes on at once.
         google_oauth_start_beside(app, [responder = c.responder](Result<JsonText> res) { answer(*responder, std::move(res)); });
     }},
    {"execute_applescript",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto script = a.string("script");
         ARGS_OR_REJECT;
         answer(r, execute_applescript(app, script));
     }},
    {"list_installed_apps", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, list_installed_apps(app)); }},
    {"google_oauth_status", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, google_oauth_status(app)); }},
    {"clipboard_has_image", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, clipboard_has_image(app)); }},
    {"list_chrome_profiles",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, list_chrome_profiles(app)); }},
    {"move_and_click_mouse",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto x = a.i32("x");
         auto y = a.i32("y");
         auto button = a.string("button");
         ARGS_OR_REJECT;
         answer(r, move_and_click_mouse(app, x, y, button));
     }},
    {"open_privacy_settings",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto pane = a.string("pane");
         ARGS_OR_REJECT;
         answer(r, open_privacy_settings(app, pane));
     }},
    {"execute_shell_command",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto command = a.string("command");
         ARGS_OR_REJECT;
         answer(r, execute_shell_command(app, command));
     }},
    {"reset_web_load_status",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, reset_web_load_status(app)); }},
    {"check_web_load_status",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, check_web_load_status(app)); }},
    {"get_recording_session",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto session_id = a.string("sessionId");
         ARGS_OR_REJECT;
         answer(r, get_recording_session(app, session_id));
     }},
    {"google_sheets_execute",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto op = a.string("op");
         auto spreadsheet_id = a.string("spreadsheetId");
         auto sheet = a.string("sheet");
         auto range = a.string("range");
         auto values = a.string("values");
         auto match_column = a.optional_string("matchColumn");
         ARGS_OR_REJECT;
         answer(r, google_sheets_execute(app, op, spreadsheet_id, sheet, range, values, match_column));
     }},
    {"get_permissions_status",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, get_permissions_status(app)); }},
    {"execute_workflow_block",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto block = a.decoded<AutomationBlock>("block", decode_automation_block);
         ARGS_OR_REJECT;
         answer(r, execute_workflow_block(app, *block));
     }},
    {"stop_session_recording",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, stop_session_recording(app)); }},
    {"simulate_keyboard_input",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto text = a.string("text");
         ARGS_OR_REJECT;
         answer(r, simulate_keyboard_input(app, text));
     }},
    {"check_browser_dom_ready",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto browser_name = a.string("browserName");
         ARGS_OR_REJECT;
         answer(r, check_browser_dom_ready(app, browser_name));
     }},
    {"start_session_recording",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, start_session_recording(app)); }},
    {"list_recording_sessions",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, list_recording_sessions(app)); }},
    {"google_oauth_disconnect",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, google_oauth_disconnect(app)); }},
    {"google_sheets_list_tabs",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto spreadsheet_id = a.string("spreadsheetId");
         ARGS_OR_REJECT;
         answer(r, google_sheets_list_tabs(app, spreadsheet_id));
     }},
    {"delete_recording_session",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto session_id = a.string("sessionId");
         ARGS_OR_REJECT;
         answer(r, delete_recording_session(app, session_id));
     }},
    {"google_oauth_save_config",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto client_id = a.string("clientId");
         auto client_secret = a.string("clientSecret");
         ARGS_OR_REJECT;
         answer(r, google_oauth_save_config(app, client_id, client_secret));
     }},
    {"google_sheets_list_columns",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto spreadsheet_id = a.string("spreadsheetId");
         auto sheet = a.string("sheet");
         ARGS_OR_REJECT;
         answer(r, google_sheets_list_columns(app, spreadsheet_id, sheet));
     }},
    {"request_automation_permission",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, request_automation_permission(app)); }},
    {"google_drive_list_spreadsheets",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, google_drive_list_spreadsheets(app)); }},
    {"request_accessibility_permission",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, request_accessibility_permission(app)); }},
    {"request_screen_recording_permission",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, request_screen_recording_permission(app)); }},
};

#undef ARGS_OR_REJECT

static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == 42);

const Command* find_command(std::string_view name) {
    if (name.size() < 11 || name.size() > 35) return nullptr;
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

bool handle_invoke(Call call) {
    const Command* cmd = find_command(call.name);
    if (!cmd) return false;
    std::shared_ptr<Responder> responder = call.responder;
    if (!cmd->run) {
        // get_app_icon: the path is read on the worker, which alone answers.
        BlockingPool::shared().submit([call = std::move(call)]() mutable {
            Responder& r = *call.responder;
            guarded(r, [&] {
                Args a(call);
                auto path = a.string("path");
                if (a.failed()) return r.reject(a.failure());
                answer(r, get_app_icon(path));
            });
        });
        return true;
    }
    guarded(*responder, [&] {
        Args a(call);
        cmd->run(call, a, *call.app, *responder);
    });
    return true;
}

}  // namespace larkspur
