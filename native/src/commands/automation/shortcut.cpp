/*
 * Posts a keyboard shortcut as OS key events and writes a boxed report of what was sent and what
 * an OS event tap saw. resolve turns the modifier names and the code or key name into a Plan
 * before anything is posted. simulate_shortcut then starts a listen-only tap on a pool thread and
 * waits for it to report listening. It posts the modifier downs, the key down and up, then the
 * modifier ups, and finally prints the lines the tap collected. The observer and the command share
 * a Channel through a shared_ptr, so the observer can keep running after the command returns on an
 * error path.
 */
#include "commands/automation/shortcut.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>

#include "commands/automation.h"
#include "keys/keys.h"
#include "platform/backend.h"
#include "platform/permissions.h"
#include "platform/sleeper.h"
#include "support/blocking_pool.h"
#include "support/diag.h"
#include "text/unicode.h"

namespace larkspur {
namespace shortcut {

namespace {

// The report box's top and bottom border: 45 horizontal box-drawing characters, built once at
// static initialisation.
const std::string kRule = [] {
    std::string s;
    for (int i = 0; i < 45; ++i) s += "\u2500";
    return s;
}();

void say(const std::string& line) { diag::out(line); }

// Escapes only double quotes and backslashes, so a"b prints as "a\"b"; every other byte, control
// bytes included, passes through unchanged.
std::string debug_quote(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o + "\"";
}

// Anything other than the three event types the tap's mask selects prints as Unknown.
const char* type_name(uint32_t type) {
    switch (type) {
        case platform::kKeyDown: return "KeyDown";
        case platform::kKeyUp: return "KeyUp";
        case platform::kFlagsChanged: return "FlagsChanged";
        default: return "Unknown";
    }
}

// Lines from the observer thread; it may outlive the call on an error path.
struct Channel {
    // lines, listening and finished are read and written only under this mutex; cv wakes waiters
    // when either flag is set.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> lines;
    bool listening = false;
    bool finished = false;

    void send(std::string line) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
    // Also called when the tap could not be created, so the command's wait for listening ends at
    // once instead of running to its limit.
    void mark_listening() {
        std::lock_guard lock(mutex);
        listening = true;
        cv.notify_all();
    }
    void mark_finished() {
        std::lock_guard lock(mutex);
        finished = true;
        cv.notify_all();
    }
    // The observer listens for half a second once it runs; a busy pool is not waited for long.
    void wait_finished() {
        std::unique_lock lock(mutex);
        // Returns after five seconds even if finished is never set; the caller then reads whatever
        // lines have arrived so far.
        cv.wait_for(lock, std::chrono::seconds(5), [this] { return finished; });
    }
};

// Runs on a pool thread. Each key-down, key-up and flags-changed event the tap sees becomes one
// report line, until run_for ends half a second later.
void observe_os_key_events(std::shared_ptr<platform::EventTaps> taps, std::shared_ptr<Channel> channel) {
    const uint64_t mask = platform::event_mask_bit(platform::kKeyDown) | platform::event_mask_bit(platform::kKeyUp) |
                          platform::event_mask_bit(platform::kFlagsChanged);
    // The callback captures the channel by shared_ptr, so lines sent after the command has stopped
    // waiting still go to a live channel.
    auto tap = taps->create_listen_tap(mask, [channel](platform::EventTap&, const platform::TapEvent& e) {
        channel->send(on_diagnostic_key_event(e));
    });
    if (!tap) {
        channel->send("  \u26a0  CGEventTapCreate failed \u2014 need Accessibility permission for event tap");
        channel->mark_listening();
        return;
    }
    channel->mark_listening();
    tap->run_for(std::chrono::milliseconds(500));
}

// Each form string carries its own trailing padding, so the posted lines line up in the report.
std::string post_line(const char* form, const std::string& name, const platform::KeyEvent& e) {
    return fmt::format("\u2502  CGEventPost {}{}  type={}  vk=0x{}  flags=0x{} ({})", form, name, e.type, hex2(e.vk),
                       hex8(e.flags), keys::modifier_flags_text(e.flags));
}

}  // namespace

std::string hex2(uint64_t v) { return fmt::format("{:02X}", v); }
std::string hex8(uint64_t v) { return fmt::format("{:08X}", v); }

std::string debug_list(const std::vector<std::string>& items) {
    std::string o = "[";
    // Example: {"cmd","a"} gives ["cmd", "a"]; an empty list gives [].
    for (size_t i = 0; i < items.size(); ++i) o += (i ? ", " : "") + debug_quote(items[i]);
    return o + "]";
}

std::string debug_option(const std::optional<std::string>& s) {
    return s ? "Some(" + debug_quote(*s) + ")" : "None";
}

std::string on_diagnostic_key_event(const platform::TapEvent& e) {
    return fmt::format("  OS received: type={:<14} vk=0x{} ({:>3})  flags=0x{} ({})", type_name(e.type), hex2(e.vk),
                       e.vk, hex8(e.flags), keys::modifier_flags_text(e.flags));
}

// Requested names are lower-cased and compared with each modifier's aliases. The result follows
// MODIFIER_KEYS order, not request order. A modifier named twice appears once, and names that
// match no alias are dropped without an error.
std::vector<const ModifierKey*> select_modifiers(const std::vector<std::string>& requested) {
    std::vector<std::string> lowered;
    for (const auto& m : requested) lowered.push_back(text::to_lower(m));
    std::vector<const ModifierKey*> out;
    for (const auto& mod : MODIFIER_KEYS) {
        bool hit = false;
        for (const auto& alias : mod.aliases)
            for (const auto& r : lowered) hit |= r == alias;
        if (hit) out.push_back(&mod);
    }
    return out;
}

Result<Plan> resolve(const std::vector<std::string>& modifiers, const std::string& key,
                     const std::optional<std::string>& code) {
    // Checked first, so nothing else is validated when permission is missing.
    if (!platform::Backend<platform::Permissions>::get()->accessibility_trusted(false))
        return err("Accessibility permission is required for shortcuts. Enable it in System Settings.");
    Plan plan;
    // A code that trims to nothing counts as absent, and the key name is used instead.
    std::string trimmed = code ? std::string(text::trim(*code)) : "";
    if (!trimmed.empty()) {
        auto vk = code_to_keycode(trimmed);
        if (!vk)
            return err("Unsupported key code: \"" + trimmed +
                       "\". Use KeyboardEvent.code values like Slash, Backquote, KeyA, Digit1, Enter.");
        plan.vk = *vk;
        plan.via = "code";
    } else {
        auto vk = TRY(key_name_to_keycode(key));
        plan.vk = vk;
        plan.via = "key (legacy)";
    }
    plan.modifiers = select_modifiers(modifiers);
    // plan.flags is the OR of the chosen modifiers' flags.
    for (const auto* m : plan.modifiers) plan.flags |= m->flag;
    // The report shows the code as given, untrimmed, whenever one was passed, even a blank one
    // that fell back to the key name.
    plan.display = code ? *code : key;
    return plan;
}

}  // namespace shortcut

Result<std::string> simulate_shortcut(platform::App&, const std::vector<std::string>& modifiers,
                                      const std::string& key, const std::optional<std::string>& code) {
    using namespace shortcut;
    // A resolution error returns before the report box starts, so nothing is printed for it.
    const Plan plan = TRY(resolve(modifiers, key, code));

    say("\u250c" + kRule);
    say("\u2502 [simulate_shortcut] SENDING events");
    say("\u2502  input:  modifiers=" + debug_list(modifiers) + "  key=\"" + key + "\"  code=" + debug_option(code));
    say(fmt::format("\u2502  resolved via: {}  \u2192 vk=0x{} ({})  flags=0x{} ({})", plan.via, hex2(plan.vk), plan.vk,
                    hex8(plan.flags), keys::modifier_flags_text(plan.flags)));
    say("\u2502");
    // The planned order is modifiers down in table order, then key down and key up, then modifiers
    // up in reverse.
    for (const auto* m : plan.modifiers)
        say(fmt::format("\u2502  \u2192 FlagsChanged Down: {}  (vk=0x{})", m->name, hex2(m->keycode)));
    say(fmt::format("\u2502  \u2192 Key Down: {}  (vk=0x{})", plan.display, hex2(plan.vk)));
    say(fmt::format("\u2502  \u2192 Key Up:   {}  (vk=0x{})", plan.display, hex2(plan.vk)));
    for (auto it = plan.modifiers.rbegin(); it != plan.modifiers.rend(); ++it)
        say(fmt::format("\u2502  \u2192 FlagsChanged Up:   {}  (vk=0x{})", (*it)->name, hex2((*it)->keycode)));
    say("\u2502");

    auto channel = std::make_shared<Channel>();
    auto taps = platform::Backend<platform::EventTaps>::get();
    static PoolShare& observers = *new PoolShare(BlockingPool::for_input(), 4);  // never destroyed, as the pool
    // If the pool share refuses the job, no tap runs and nothing is posted.
    const bool observing = observers.submit([taps, channel] {
        observe_os_key_events(taps, channel);
        channel->mark_finished();
    });
    if (!observing) return err("the key observer could not be started");
    {
        // The tap must be listening before the first event goes out.
        std::unique_lock lock(channel->mutex);
        // If the tap does not report listening within two seconds, the events are posted anyway
        // and may go unobserved.
        channel->cv.wait_for(lock, std::chrono::seconds(2), [&] { return channel->listening; });
    }
    platform::sleep_ms(30);

    auto source = platform::Backend<platform::Input>::get()->create_source();
    if (!source) return err("CGEventSourceCreate failed");

    // Keys pressed so far, released again if a later step fails, so that nothing stays held down.
    std::vector<const ModifierKey*> held;
    bool key_held = false;
    uint64_t flags = 0;
    // Releases whatever is still held: the main key first, then the modifiers in reverse press
    // order. Each up event carries the flags left after its own flag is cleared. Create or post
    // failures here are ignored, so the original error text is what gets returned.
    auto fail = [&](std::string text) -> Result<std::string> {
        if (key_held)
            if (auto up = source->create_keyboard_event(plan.vk, false)) {
                up->flags = flags;
                (void)source->post(*up);
            }
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            if (auto up = source->create_keyboard_event((*it)->keycode, false)) {
                flags &= ~(*it)->flag;
                up->flags = flags;
                (void)source->post(*up);
            }
        return err(std::move(text));
    };

    for (const auto* m : plan.modifiers) {
        auto down = source->create_keyboard_event(m->keycode, true);
        if (!down) return fail(std::string("CGEventCreateKeyboardEvent failed for modifier ") + m->name);
        // Flags accumulate: with two modifiers, the first's down carries its own flag and the
        // second's down carries both.
        flags |= m->flag;
        down->flags = flags;
        say(post_line("FlagsChanged Down: ", m->name, *down));
        if (auto st = source->post(*down); !st) return fail(st.error());
        held.push_back(m);
        platform::sleep_ms(5);
    }

    auto key_down = source->create_keyboard_event(plan.vk, true);
    if (!key_down) return fail("CGEventCreateKeyboardEvent failed for key down");
    key_down->flags = flags;
    say(post_line("KeyDown:  ", plan.display, *key_down));
    if (auto st = source->post(*key_down); !st) return fail(st.error());
    // The key is marked held only after a successful post, so fail never releases a key that did
    // not go down.
    key_held = true;
    platform::sleep_ms(12);

    auto key_up = source->create_keyboard_event(plan.vk, false);
    if (!key_up) return fail("CGEventCreateKeyboardEvent failed for key up");
    key_up->flags = flags;
    say(post_line("KeyUp:    ", plan.display, *key_up));
    if (auto st = source->post(*key_up); !st) return fail(st.error());
    key_held = false;
    platform::sleep_ms(5);

    while (!held.empty()) {
        const ModifierKey* m = held.back();
        auto up = source->create_keyboard_event(m->keycode, false);
        if (!up) return fail(std::string("CGEventCreateKeyboardEvent failed for modifier release ") + m->name);
        // Each release clears its own flag first, so the last modifier up carries flags of zero.
        flags &= ~m->flag;
        up->flags = flags;
        say(post_line("FlagsChanged Up:   ", m->name, *up));
        auto st = source->post(*up);
        // Popped before the status is checked, so fail does not post a second release for a
        // modifier whose release was already attempted.
        held.pop_back();
        if (!st) return fail(st.error());
        platform::sleep_ms(5);
    }

    source.reset();
    channel->wait_finished();
    say("\u2502");
    say("\u2502 [simulate_shortcut] OS Event Tap observations:");
    std::vector<std::string> lines;
    {
        std::lock_guard lock(channel->mutex);
        // Swapped out under the lock, because if the five-second wait timed out the observer may
        // still be appending.
        lines.swap(channel->lines);
    }
    // An empty list only adds a hint to the report; the command still answers success.
    if (lines.empty()) say("\u2502  (no events captured \u2014 event tap may not have permissions)");
    for (const auto& l : lines) say("\u2502 " + l);
    say("\u2514" + kRule);

    // The answer echoes the input as given, not the resolved key code.
    std::string answer = "Successfully simulated shortcut: " + debug_list(modifiers) + " + " + key;
    if (code) answer += " (code=" + *code + ")";
    return answer;
}

}  // namespace larkspur
