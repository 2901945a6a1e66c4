// The command table: each name with the wrapper that reads its arguments, runs the body and answers.
#include "commands/mod.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "commands/apps.h"
#include "commands/args.h"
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

// A Google command's body, run in the Google commands' own order beside the command thread.
template <class Body>
void google_later(Call& c, Body body) {
    in_google_order([responder = c.responder, body = std::move(body)]() mutable {
        guarded(*responder, [&] { answer(*responder, body()); });
    });
}

using Handler = void (*)(Call&, Args&, platform::App&, Responder&);
// A command that uses what the set-up owns.
using ServicesHandler = void (*)(Services&, Args&, platform::App&, Responder&);

struct Command {
    std::string_view name;
    Handler run;
    ServicesHandler with_services = nullptr;
};

#define ARGS_OR_REJECT \
    if (a.failed()) return r.reject(a.failure())

// In the order the interface lists them: by length of the name, then as listed.
constexpr Command kCommands[] = {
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
    {"start_capture", nullptr,
     [](Services& s, Args&, platform::App& app, Responder& r) { answer(r, start_capture(app, s.capture)); }},
    {"cancel_capture", nullptr,
     [](Services& s, Args&, platform::App& app, Responder& r) { answer(r, cancel_capture(app, s.capture)); }},
    {"load_workflows", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, load_workflows_command(app)); }},
    {"save_workflows",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto list = a.decoded_or_text<std::vector<SavedWorkflow>>("workflows", "workflowsJson", decode_workflow_list,
                                                                   decode_workflow_list_text);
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
         // Answered from the sign-in's own thread once the Google commands before it have run.
         in_google_order([&app, responder = c.responder] {
             guarded(*responder, [&] {
                 google_oauth_start_beside(app, [responder](Result<JsonText> res) { answer(*responder, std::move(res)); });
             });
         });
     }},
    {"execute_applescript",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto script = a.string("script");
         ARGS_OR_REJECT;
         answer(r, execute_applescript(app, script));
     }},
    {"list_installed_apps", [](Call&, Args&, platform::App& app, Responder& r) { answer(r, list_installed_apps(app)); }},
    {"google_oauth_status",
     [](Call& c, Args&, platform::App& app, Responder&) { google_later(c, [&app] { return google_oauth_status(app); }); }},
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
    {"reset_web_load_status", nullptr,
     [](Services& s, Args&, platform::App&, Responder& r) { answer(r, reset_web_load_status(s.web_load)); }},
    {"check_web_load_status", nullptr,
     [](Services& s, Args&, platform::App&, Responder& r) { answer(r, check_web_load_status(s.web_load)); }},
    {"get_recording_session",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto session_id = a.string("sessionId");
         ARGS_OR_REJECT;
         answer(r, get_recording_session(app, session_id));
     }},
    {"google_sheets_execute",
     [](Call& c, Args& a, platform::App& app, Responder& r) {
         auto op = a.string("op");
         auto spreadsheet_id = a.string("spreadsheetId");
         auto sheet = a.string("sheet");
         auto range = a.string("range");
         auto values = a.string("values");
         auto match_column = a.optional_string("matchColumn");
         ARGS_OR_REJECT;
         google_later(c, [&app, op = std::move(op), spreadsheet_id = std::move(spreadsheet_id), sheet = std::move(sheet),
                          range = std::move(range), values = std::move(values), match_column = std::move(match_column)] {
             return google_sheets_execute(app, op, spreadsheet_id, sheet, range, values, match_column);
         });
     }},
    {"get_permissions_status",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, get_permissions_status(app)); }},
    {"execute_workflow_block",
     [](Call&, Args& a, platform::App& app, Responder& r) {
         auto block = a.decoded<AutomationBlock>("block", decode_automation_block);
         ARGS_OR_REJECT;
         answer(r, execute_workflow_block(app, *block));
     }},
    {"stop_session_recording", nullptr,
     [](Services& s, Args&, platform::App& app, Responder& r) { answer(r, stop_session_recording(s.recorder, app)); }},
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
    {"start_session_recording", nullptr,
     [](Services& s, Args&, platform::App& app, Responder& r) { answer(r, start_session_recording(s.recorder, app)); }},
    {"list_recording_sessions",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, list_recording_sessions(app)); }},
    {"google_oauth_disconnect",
     [](Call& c, Args&, platform::App& app, Responder&) { google_later(c, [&app] { return google_oauth_disconnect(app); }); }},
    {"google_sheets_list_tabs",
     [](Call& c, Args& a, platform::App& app, Responder& r) {
         auto spreadsheet_id = a.string("spreadsheetId");
         ARGS_OR_REJECT;
         google_later(c, [&app, spreadsheet_id = std::move(spreadsheet_id)] { return google_sheets_list_tabs(app, spreadsheet_id); });
     }},
    {"delete_recording_session", nullptr,
     [](Services& s, Args& a, platform::App& app, Responder& r) {
         auto session_id = a.string("sessionId");
         ARGS_OR_REJECT;
         answer(r, delete_recording_session(s.recorder, app, session_id));
     }},
    {"google_oauth_save_config",
     [](Call& c, Args& a, platform::App& app, Responder& r) {
         auto client_id = a.string("clientId");
         auto client_secret = a.string("clientSecret");
         ARGS_OR_REJECT;
         google_later(c, [&app, client_id = std::move(client_id), client_secret = std::move(client_secret)] {
             return google_oauth_save_config(app, client_id, client_secret);
         });
     }},
    {"google_sheets_list_columns",
     [](Call& c, Args& a, platform::App& app, Responder& r) {
         auto spreadsheet_id = a.string("spreadsheetId");
         auto sheet = a.string("sheet");
         ARGS_OR_REJECT;
         google_later(c, [&app, spreadsheet_id = std::move(spreadsheet_id), sheet = std::move(sheet)] {
             return google_sheets_list_columns(app, spreadsheet_id, sheet);
         });
     }},
    {"request_automation_permission",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, request_automation_permission(app)); }},
    {"google_drive_list_spreadsheets",
     [](Call& c, Args&, platform::App& app, Responder&) {
         google_later(c, [&app] { return google_drive_list_spreadsheets(app); });
     }},
    {"request_accessibility_permission",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, request_accessibility_permission(app)); }},
    {"request_screen_recording_permission",
     [](Call&, Args&, platform::App& app, Responder& r) { answer(r, request_screen_recording_permission(app)); }},
};

#undef ARGS_OR_REJECT

// The lengths of the shortest and the longest name in the table: a name of any other length is no command.
struct NameLengths {
    size_t shortest;
    size_t longest;
};
constexpr NameLengths kNameLengths = [] {
    NameLengths n{SIZE_MAX, 0};
    for (const auto& c : kCommands) {
        n.shortest = std::min(n.shortest, c.name.size());
        n.longest = std::max(n.longest, c.name.size());
    }
    return n;
}();

constexpr const Command* find_command(std::string_view name) {
    if (name.size() < kNameLengths.shortest || name.size() > kNameLengths.longest) return nullptr;
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Every entry is found under its own name: the bounds hold the whole table and no name is listed twice.
static_assert([] {
    for (const auto& c : kCommands)
        if (find_command(c.name) != &c) return false;
    return true;
}());

// The web load flag, polled by the page while a page loads.
constexpr std::string_view kAtOnce[] = {"check_web_load_status", "reset_web_load_status"};
static_assert([] {
    for (auto name : kAtOnce)
        if (!find_command(name)) return false;
    return true;
}());

// Handed to the worker pool where it arrives, so the app picker's icons never wait behind a running command.
constexpr std::string_view kBeside[] = {"get_app_icon"};
static_assert([] {
    for (auto name : kBeside)
        if (!find_command(name)) return false;
    return true;
}());

}  // namespace

platform::CommandRoute route_of(std::string_view name) {
    for (auto n : kAtOnce)
        if (n == name) return platform::CommandRoute::AtOnce;
    for (auto n : kBeside)
        if (n == name) return platform::CommandRoute::Beside;
    return platform::CommandRoute::Sequence;
}

bool handle_invoke(Call call, Services& services) {
    const Command* cmd = find_command(call.name);
    if (!cmd) return false;
    std::shared_ptr<Responder> responder = call.responder;
    if (cmd->with_services) {
        guarded(*responder, [&] {
            Args a(call);
            cmd->with_services(services, a, *call.app, *responder);
        });
        return true;
    }
    if (!cmd->run) {
        // get_app_icon: the path is read on the worker, which alone answers.
        const bool queued = BlockingPool::shared().submit([call = std::move(call)]() mutable {
            Responder& r = *call.responder;
            guarded(r, [&] {
                Args a(call);
                auto path = a.string("path");
                if (a.failed()) return r.reject(a.failure());
                answer(r, get_app_icon(path));
            });
        });
        if (!queued) responder->reject("no worker thread could be started for the command");
        return true;
    }
    guarded(*responder, [&] {
        Args a(call);
        cmd->run(call, a, *call.app, *responder);
    });
    return true;
}

}  // namespace larkspur
