/*
 * Turns each script form into a Template by running its generator with a marker in every slot and
 * cutting the output at the markers. A script is then recognised by matching it against those
 * templates in list order, which takes each slot's string literal and undoes its escaping. The
 * templates are built once, on the first call to recognise, at the same indices as script_forms().
 * A form whose template cannot be built is skipped. run_osascript accepts only "-e SCRIPT" and
 * passes the whole script and its slots to the matched form's performer.
 */
#include "standins/script_forms.h"

#include "scripts/page.h"
#include "scripts/recorder.h"
#include "scripts/system.h"
#include "standins/literals.h"
#include "standins/performers.h"

namespace larkspur::standins {
namespace {

// A slot's marker: no character the literal escaping changes, none a generator's fixed text holds.
std::string marker(size_t slot) { return std::string("\x01") + char('A' + slot) + "\x01"; }

}  // namespace

Outcome success(std::string out) { return Outcome{0, std::move(out), {}}; }

// The error text always ends with a newline, so err holds exactly one line.
Outcome failure(std::string_view text) { return Outcome{1, {}, std::string(text) + "\n"}; }

std::optional<Template> Template::of(const ScriptForm& form, std::string* why) {
    // A reason, prefixed with the form's name, is written only when the caller passed somewhere to
    // put it.
    auto fail = [&](std::string text) -> std::optional<Template> {
        if (why) *why = std::string(form.name) + ": " + text;
        return std::nullopt;
    };
    std::vector<std::string> markers;
    for (size_t i = 0; i < form.slots; ++i) markers.push_back(marker(i));
    // The generator sees the markers in place of real slot texts; its escaping must leave \x01
    // alone, which the scan below checks.
    const std::string built = form.build(markers);
    Template t;
    t.slots_ = form.slots;
    std::vector<bool> seen(form.slots, false);
    std::string piece;
    // Literal characters pile up in piece until a marker. There the piece must end with an opening
    // quote and the marker must be followed by a closing quote, so each slot is a literal's entire
    // content. Example: `say "<A>" now` gives pieces `say "` and `" now` with slot_at_ {0}; the
    // closing quote is left to begin the next piece.
    for (size_t i = 0; i < built.size();) {
        if (built[i] != '\x01') {
            piece += built[i++];
            continue;
        }
        if (i + 2 >= built.size() || built[i + 2] != '\x01') return fail("a slot's marker was changed by the generator");
        // A character below 'A' wraps to a huge size_t, which the next check rejects.
        const size_t slot = size_t(built[i + 1] - 'A');
        if (slot >= form.slots) return fail("an unknown marker");
        if (piece.empty() || piece.back() != '"') return fail("a slot does not open a string literal");
        i += 3;
        if (i >= built.size() || built[i] != '"') return fail("a slot does not close its string literal");
        seen[slot] = true;
        t.pieces_.push_back(std::move(piece));
        piece.clear();
        t.slot_at_.push_back(slot);
    }
    // The text after the last marker is always pushed, even when empty, so pieces_ has one more
    // entry than slot_at_.
    t.pieces_.push_back(std::move(piece));
    // A slot may occur more than once, but each must occur at least once, which lets match fill
    // every entry of found.
    for (size_t i = 0; i < form.slots; ++i)
        if (!seen[i]) return fail("slot " + std::to_string(i) + " is missing from the script");
    return t;
}

std::optional<std::vector<std::string>> Template::match(std::string_view script) const {
    // Each piece ends with a literal's opening quote, so reading starts just past it; the
    // literal's end must land where the next piece, with its closing quote, begins.
    if (script.substr(0, pieces_[0].size()) != pieces_[0]) return std::nullopt;
    size_t at = pieces_[0].size();
    std::vector<std::optional<std::string>> found(slots_);
    for (size_t k = 0; k < slot_at_.size(); ++k) {
        auto literal = read_escaped_literal(script, at);
        if (!literal) return std::nullopt;
        auto& slot = found[slot_at_[k]];
        // A slot that occurs twice must read the same text both times, or the script is not this
        // form.
        if (slot && *slot != literal->text) return std::nullopt;
        slot = std::move(literal->text);
        at = literal->end;
        const std::string& next = pieces_[k + 1];
        if (script.substr(at, next.size()) != next) return std::nullopt;
        at += next.size();
    }
    // Trailing text after the last piece means no match.
    if (at != script.size()) return std::nullopt;
    std::vector<std::string> out;
    for (auto& s : found) out.push_back(std::move(*s));
    return out;
}

const std::vector<ScriptForm>& script_forms() {
    using Slots = std::vector<std::string>;
    using web::Browser;
    // Built once on first call. recognise returns the first form that matches, so order decides
    // between forms whose templates could both fit a script.
    static const std::vector<ScriptForm> forms = {
        {"frontmost application", 0, [](const Slots&) { return std::string(kFrontmostAppScript); }, frontmost_application},
        {"Automation probe", 0, [](const Slots&) { return std::string(kAutomationProbeScript); }, automation_probe},
        {"notification", 2, [](const Slots& s) { return notification_script(s[0], s[1]); }, show_notification},
        {"launch an application", 1, [](const Slots& s) { return *system_app_script("launch", s[0]); }, launch_application},
        {"quit an application", 1, [](const Slots& s) { return *system_app_script("quit", s[0]); }, quit_application},
        {"activate an application", 1, [](const Slots& s) { return *system_app_script("activate", s[0]); },
         activate_application},
        {"open_app block", 1, [](const Slots& s) { return open_app_block_script(s[0]); }, activate_application},
        {"zoom the front window", 1, [](const Slots& s) { return *system_app_script("maximize", s[0]); },
         zoom_front_window},
        {"miniaturize the front window", 1, [](const Slots& s) { return *system_app_script("minimize", s[0]); },
         miniaturize_front_window},
        {"clipboard info", 0, [](const Slots&) { return std::string(kClipboardInfoScript); }, clipboard_info},
        {"set the clipboard", 1, [](const Slots& s) { return web::clipboard_script(s[0]); }, set_clipboard_text},
        {"Chrome page script", 1, [](const Slots& s) { return web::wrap_page_script(Browser::chrome, s[0]); },
         chrome_execute_javascript},
        {"Chrome readyState", 0, [](const Slots&) { return *web::dom_ready_script("Google Chrome"); },
         chrome_execute_script_literal},
        {"Chrome navigate", 1, [](const Slots& s) { return web::navigate_script(Browser::chrome, s[0], false); },
         chrome_navigate},
        {"Chrome navigate in a new tab", 1,
         [](const Slots& s) { return web::navigate_script(Browser::chrome, s[0], true); }, chrome_navigate_new_tab},
        {"Safari readyState", 0, [](const Slots&) { return *web::dom_ready_script("Safari"); }, safari_not_available},
        {"Safari page script", 1, [](const Slots& s) { return web::wrap_page_script(Browser::safari, s[0]); },
         safari_not_available},
        {"Safari navigate", 1, [](const Slots& s) { return web::navigate_script(Browser::safari, s[0], false); },
         safari_not_available},
        {"Safari navigate in a new tab", 1,
         [](const Slots& s) { return web::navigate_script(Browser::safari, s[0], true); }, safari_not_available},
        // The recorder's own queries.
        {"recorder: focused element", 0, [](const Slots&) { return recorder::kFocusedElementScript; }, focused_element},
        {"recorder: secure field", 0, [](const Slots&) { return recorder::kSecureFieldScript; }, secure_field_focused},
        {"recorder: Chrome tab", 0, [](const Slots&) { return *recorder::tab_query_script("Google Chrome"); },
         chrome_front_tab},
        {"recorder: Safari tab", 0, [](const Slots&) { return *recorder::tab_query_script("Safari"); },
         safari_not_available},
        {"recorder: Arc tab", 0, [](const Slots&) { return *recorder::tab_query_script("Arc"); }, arc_not_available},
        // Its page probe in Chrome and Safari is a page script as the web actions send them.
        {"recorder: Arc page probe", 0, [](const Slots&) { return *recorder::page_probe_wrapper("Arc"); },
         arc_not_available},
    };
    return forms;
}

std::optional<Recognised> recognise(std::string_view script) {
    // Built once, with index i belonging to forms[i]; a form whose template failed keeps an empty
    // entry, so the indices stay aligned.
    static const std::vector<std::optional<Template>> templates = [] {
        std::vector<std::optional<Template>> t;
        for (const auto& form : script_forms()) t.push_back(Template::of(form));
        return t;
    }();
    const auto& forms = script_forms();
    for (size_t i = 0; i < forms.size(); ++i) {
        if (!templates[i]) continue;
        // The form pointer points into the static list and stays valid for the life of the
        // program.
        if (auto slots = templates[i]->match(script)) return Recognised{&forms[i], std::move(*slots)};
    }
    return std::nullopt;
}

Outcome run_osascript(const std::vector<std::string>& args) {
    // Anything other than exactly "-e" and one script gets the same answer as an unknown script.
    if (args.size() != 2 || args[0] != "-e") return failure(kNotSupportedText);
    auto found = recognise(args[1]);
    if (!found) return failure(kNotSupportedText);
    // Request.script views args[1], which lives through the perform call.
    return found->form->perform(Request{args[1], std::move(found->slots)});
}

}  // namespace larkspur::standins
