#include "commands/recorder/secure_field.h"

#include <chrono>

#include "commands/recorder/pipeline.h"
#include "commands/recorder/queries.h"
#include "json/json.h"
#include "platform/clock.h"
#include "runners/frontmost.h"
#include "scripts/recorder.h"
#include "text/unicode.h"

namespace larkspur::recorder {

namespace {

enum class Said { yes, no, nothing, late };

Said secure_field_said(const QueryAnswer& a) {
    if (a.late) return Said::late;
    if (!a.out) return Said::nothing;
    return text::trim(*a.out) == "yes" ? Said::yes : Said::no;
}

Said probe_said(const std::string& answer) {
    auto v = parse_page_probe_answer(std::string(text::trim(answer)));
    const json::Value* secret = v && v->is_object() ? v->find("secret") : nullptr;
    if (!secret || secret->type() != json::Type::Bool) return Said::nothing;
    return secret->as_bool() ? Said::yes : Said::no;
}

// The page's own word on the focused element; nothing when the page could not be asked.
Said page_said(const std::string& browser) {
    auto script = page_probe_wrapper(browser);
    if (!script) return Said::nothing;
    QueryAnswer a = ask_osascript(*script);
    if (a.late) return Said::late;
    if (!a.out) return Said::nothing;
    return probe_said(*a.out);
}

// Our own page, asked directly: the accessibility query matches the window's process, and the page
// lives in the web view's.
constexpr auto kOwnPageLimit = std::chrono::milliseconds(1500);
Said own_page_said(platform::App& app) {
    auto answer = app.evaluate_in_page(kPageProbeScript, kOwnPageLimit);
    return answer ? probe_said(*answer) : Said::late;
}

// Whether the accessibility bus knows the focused element at all (its "no" means nothing otherwise).
Said element_known(const QueryAnswer& a) {
    if (a.late) return Said::late;
    if (!a.out) return Said::nothing;
    const std::string answer(text::trim(*a.out));
    return text::trim(answer.substr(0, answer.find('\t'))).empty() ? Said::nothing : Said::yes;
}

}  // namespace

void note_focus_moved(Recorder& rec) { rec.FOCUS_MOVES.fetch_add(1); }

SecureCheck::State ask_secure_field(platform::App& app, const std::optional<std::string>& app_name) {
    if (app.own_window_focused()) {
        const Said own = own_page_said(app);
        if (own == Said::yes) return SecureCheck::secure;
        if (own != Said::no) return SecureCheck::unknown;
    }
    const Said bus = secure_field_said(ask_osascript(kSecureFieldScript));
    if (bus == Said::yes) return SecureCheck::secure;
    if (bus == Said::late) return SecureCheck::unknown;
    // A browser page's fields are not on the accessibility bus everywhere: the page answers for them.
    if (auto browser = app_name ? browser_name_for_app(*app_name) : std::nullopt) {
        const Said page = page_said(*browser);
        if (page == Said::yes) return SecureCheck::secure;
        if (page == Said::no) return SecureCheck::plain;
        if (page == Said::late) return SecureCheck::unknown;
        // Neither can say (a browser without remote debugging and without its fields on the bus): the
        // field counts as a password field.
        switch (element_known(ask_osascript(kFocusedElementScript))) {
            case Said::yes: return SecureCheck::plain;
            case Said::late: return SecureCheck::unknown;
            default: return SecureCheck::secure;
        }
    }
    return SecureCheck::plain;  // a failing query counts as no secure field
}

void query_secure_field(Recorder& rec, platform::App& app) {
    const uint64_t moves = rec.FOCUS_MOVES.load();
    rec.SECURE_FIELD_FOCUSED = ask_secure_field(app, frontmost_app_name()) != SecureCheck::plain;
    rec.SECURE_FIELD_CHECKED_AT_MOVE = moves;
}

std::shared_ptr<SecureCheck> secure_check_for_typing(Recorder& rec, platform::App& app,
                                                     const std::optional<std::string>& app_name) {
    const uint64_t moves = rec.FOCUS_MOVES.load();
    std::shared_ptr<SecureCheck> check;
    {
        std::lock_guard lock(rec.FOCUS_CHECK.mutex);
        if (rec.FOCUS_CHECK.value.second && rec.FOCUS_CHECK.value.first == moves) return rec.FOCUS_CHECK.value.second;
        if (rec.SECURE_FIELD_CHECKED_AT_MOVE.load() == moves) return nullptr;
        check = std::make_shared<SecureCheck>();
        check->started_ms = platform::wall_ms();
        rec.FOCUS_CHECK.value = {moves, check};
    }
    // Off the listener: the key that started the typing is already on its way to the field.
    const bool asked = rec.check_jobs.submit([&rec, &app, check, app_name, moves] {
        const SecureCheck::State answer = ask_secure_field(app, app_name);
        if (answer != SecureCheck::unknown && rec.FOCUS_MOVES.load() == moves) {
            rec.SECURE_FIELD_FOCUSED = answer == SecureCheck::secure;
            rec.SECURE_FIELD_CHECKED_AT_MOVE = moves;
        }
        check->state = answer;
        release_held_events(rec, app, platform::wall_ms());
    });
    // No answer can come: the text of this focus is masked.
    if (!asked) check->state = SecureCheck::unknown;
    return check;
}

bool secure_checks_running(Recorder& rec) { return rec.check_jobs.pending() > 0; }

}  // namespace larkspur::recorder
