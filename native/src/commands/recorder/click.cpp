#include "commands/recorder/click.h"

#include "commands/recorder/pipeline.h"
#include "commands/recorder/queries.h"
#include "json/json.h"
#include "platform/sleeper.h"
#include "runners/runners.h"
#include "scripts/recorder.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur::recorder {

using namespace platform;

namespace {

std::string first_scalars(const std::string& s, size_t n) {
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        text::next_code_point(s, i);
        ++count;
    }
    return s.substr(0, i);
}

bool is_secure_role(const std::optional<std::string>& role) {
    return role && text::to_lower(*role).find("secure") != std::string::npos;
}

}  // namespace

RecordingEvent bare_click(std::optional<std::string> app_name, std::string button, int64_t ts, double x, double y) {
    RecordingEvent e;
    e.ts = ts;
    e.type = "mouse_click";
    e.app = std::move(app_name);
    e.x = x;
    e.y = y;
    e.button = std::move(button);
    return e;
}

void enrich_click_event(Recorder& rec, App& app, std::optional<std::string> app_name, std::string button, int64_t ts, double x,
                        double y) {
    RecordingEvent e = bare_click(app_name, std::move(button), ts, x, y);

    if (auto out = query_osascript(kFocusedElementScript)) {
        std::string answer(text::trim_end(*out));
        if (size_t tab = answer.find('\t'); tab != std::string::npos) {
            std::string role(text::trim(answer.substr(0, tab)));
            std::string title = first_scalars(std::string(text::trim(answer.substr(tab + 1))), 120);
            if (!role.empty()) e.axRole = role;
            if (!title.empty()) e.axTitle = title;
        }
    }

    if (app_name) {
        if (auto browser = browser_name_for_app(*app_name)) {
            sleep_ms(60);
            if (auto script = page_probe_wrapper(*browser)) {
                if (auto out = run_applescript(*script)) {
                    if (auto v = parse_page_probe_answer(std::string(text::trim(*out)))) {
                        e.browser = *browser;
                        auto str = [&](const char* key, std::optional<std::string>& to) {
                            if (const json::Value* f = v->find(key); f && f->is_string()) to = f->as_string();
                        };
                        auto num = [&](const char* key, std::optional<double>& to) {
                            if (const json::Value* f = v->find(key); f && f->is_number()) to = f->as_double();
                        };
                        str("tag", e.domTag);
                        str("text", e.domText);
                        str("selector", e.domSelector);
                        num("scrollX", e.scrollX);
                        num("scrollY", e.scrollY);
                        str("url", e.url);
                        str("url", e.pageUrl);
                    }
                }
            }
        }
    }
    // Nothing read from a password field is kept, whichever probe saw it.
    if (rec.SECURE_FIELD_FOCUSED.load() || is_secure_role(e.axRole)) {
        e.axTitle.reset();
        e.domText.reset();
    }
    record_event(rec, app, std::move(e));
}

}  // namespace larkspur::recorder
