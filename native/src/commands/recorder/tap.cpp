#include "commands/recorder/tap.h"

#include <fmt/format.h>

#include <vector>

#include "commands/recorder.h"
#include "commands/recorder/click.h"
#include "commands/recorder/pipeline.h"
#include "commands/recorder/poller.h"
#include "commands/recorder/secure_field.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/permissions.h"
#include "platform/sleeper.h"
#include "platform/threads.h"
#include "runners/frontmost.h"
#include "support/diag.h"
#include "text/utf8.h"

namespace larkspur::recorder {

using namespace platform;

namespace {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_of(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (char32_t(units[++i]) - 0xDC00);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        text::append_utf8(out, u);
    }
    return out;
}

void pop_last_scalar(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace

std::optional<std::string> special_key_name(uint16_t vk) {
    switch (vk) {
        case 36: return "Enter";
        case 48: return "Tab";
        case 49: return "Space";
        case 51: return "Backspace";
        case 53: return "Escape";
        case 117: return "Delete";
        case 122: return "F1";
        case 120: return "F2";
        case 99: return "F3";
        case 118: return "F4";
        case 96: return "F5";
        case 97: return "F6";
        case 98: return "F7";
        case 100: return "F8";
        case 101: return "F9";
        case 109: return "F10";
        case 103: return "F11";
        case 111: return "F12";
        case 123: return "ArrowLeft";
        case 124: return "ArrowRight";
        case 125: return "ArrowDown";
        case 126: return "ArrowUp";
        default: return std::nullopt;
    }
}

void handle_recorder_tap_event(Recorder& rec, App& app, EventTap& tap, const TapEvent& event) {
    if (event.type == kTapDisabledByTimeout || event.type == kTapDisabledByUserInput) {
        tap.enable();
        return;
    }
    if (!rec.RECORDING_ACTIVE.load()) return;
    const bool click = event.type == kLeftMouseDown || event.type == kRightMouseDown;
    if (!click && event.type != kKeyDown) return;
    const std::optional<std::string> app_name = frontmost_app_name();
    const int64_t ts = platform::wall_ms();

    if (click) {
        flush_text_input(rec, app, ts);
        note_focus_moved(rec);
        std::string button = event.type == kLeftMouseDown ? "left" : "right";
        const double x = event.location.x, y = event.location.y;
        const bool queued = rec.click_jobs.submit(
            [&rec, &app, app_name, button, ts, x, y] { enrich_click_event(rec, app, app_name, button, ts, x, y); });
        // Too many clicks wait already: this one is recorded as it came, without a look at what is under it.
        if (!queued) record_event(rec, app, bare_click(app_name, button, ts, x, y));
        return;
    }

    std::vector<std::string> modifiers;
    if (event.flags & kFlagCommand) modifiers.push_back("cmd");
    if (event.flags & kFlagShift) modifiers.push_back("shift");
    if (event.flags & kFlagOption) modifiers.push_back("alt");
    if (event.flags & kFlagControl) modifiers.push_back("ctrl");
    const bool chord = (event.flags & (kFlagCommand | kFlagOption | kFlagControl)) != 0;
    const std::optional<std::string> special = special_key_name(event.vk);
    const std::string text = utf8_of(event.unicode.substr(0, 8));
    const bool masked = rec.SECURE_FIELD_FOCUSED.load();

    if (chord || special) {
        flush_text_input(rec, app, ts);
        RecordingEvent e;
        e.ts = ts;
        e.type = "key_chord";
        e.app = app_name;
        e.keys = special ? *special : !text.empty() ? text : fmt::format("vk{}", event.vk);
        if (masked) {
            e.keys = "[redacted]";
            e.redacted = true;
        }
        e.modifiers = std::move(modifiers);
        record_event(rec, app, std::move(e));
        // Tab, Return, Escape and shortcuts may put the focus into another field.
        if (chord || event.vk == 48 || event.vk == 36 || event.vk == 53) note_focus_moved(rec);
        return;
    }
    if (text.empty()) return;
    // The answer for this focus is asked elsewhere; the text waits for it when it is flushed.
    std::shared_ptr<SecureCheck> check = masked ? nullptr : secure_check_for_typing(rec, app, app_name);
    put(rec.TEXT_INPUT_APP, app_name);
    put(rec.TEXT_INPUT_CHECK, std::move(check));
    std::lock_guard lock(rec.TEXT_INPUT_BUFFER.mutex);
    std::string& buffer = rec.TEXT_INPUT_BUFFER.value;
    if (masked) {
        if (buffer.empty()) buffer = "[redacted]";
    } else if (text == "\b") {
        pop_last_scalar(buffer);
    } else {
        buffer += text;
    }
}

void run_recorder_event_tap(Recorder& rec, App& app) {
    while (!Backend<Permissions>::get()->accessibility_trusted(false)) sleep_ms(5000);
    auto tap = Backend<EventTaps>::get()->create_listen_tap(
        kRecorderTapMask, [&rec, &app](EventTap& t, const TapEvent& e) { handle_recorder_tap_event(rec, app, t, e); });
    if (!tap) {
        diag::out("Session recorder event tap failed — need Accessibility / Input Monitoring");
        rec.RECORDER_THREADS_STARTED = false;
        return;
    }
    diag::out("Session recorder event tap running");
    tap->run();
    // The tap is gone (the display went away): the next session start makes a new one.
    rec.RECORDER_THREADS_STARTED = false;
}

}  // namespace larkspur::recorder

namespace larkspur {

Status ensure_recorder_threads(recorder::Recorder& rec, platform::App& app) {
    using namespace recorder;
    if (rec.RECORDER_THREADS_STARTED.exchange(true)) return ok_status();
    if (Status tap = start_thread("recorder-tap", [&rec, &app] { run_recorder_event_tap(rec, app); }); !tap) {
        rec.RECORDER_THREADS_STARTED = false;  // the next start tries again
        return err("the recorder could not start its threads: " + tap.error());
    }
    if (rec.POLLER_STARTED.exchange(true)) return ok_status();
    if (Status poller = start_thread("recorder-poller", [&rec, &app] { poll_focus_and_browser(rec, app); }); !poller) {
        rec.POLLER_STARTED = false;
        return err("the recorder could not start its threads: " + poller.error());
    }
    return ok_status();
}

}  // namespace larkspur
