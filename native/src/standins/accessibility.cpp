// The focused element of the frontmost application, from the accessibility bus (AT-SPI), for the
// recorder's focused-element and secure-field queries. Where the bus does not answer, the answers are
// the empty text and "no", which the recorder reads as unknown and as no secure field.
#include <atspi/atspi.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "standins/performers.h"
#include "standins/x11_windows.h"
#include "text/utf8.h"

namespace larkspur::standins {
namespace {

// Used as both the per-call and the start-up timeout given to atspi_set_timeout, in milliseconds.
constexpr int kCallTimeoutMs = 1500;   // one application that hangs must not hold the recorder
// Each accessible taken from the queue counts as one, whether or not it is expanded.
constexpr size_t kMaxWalked = 4000;    // accessibles looked at when an application offers no search

// secure is set only for the password-text role; title then stays empty unless a name or
// description fills it.
struct Focused {
    std::string role;
    std::string title;
    bool secure = false;
};

// libatspi would start a bus of its own on the display when the environment names none.
bool has_session_bus() {
    // A non-empty address counts as a bus, and so does a socket at $XDG_RUNTIME_DIR/bus. Without
    // either, the caller returns before atspi_init.
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    return run && *run && ::stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Takes ownership of the GLib-allocated string, converts it lossily and frees it; null gives "".
std::string take(gchar* s) {
    std::string out = s ? text::from_utf8_lossy(s) : std::string();
    g_free(s);
    return out;
}

bool is_focused(AtspiAccessible* a) {
    AtspiStateSet* states = atspi_accessible_get_state_set(a);
    // An unreadable state set counts as not focused.
    if (!states) return false;
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
}

// The focused accessible below the application: through its Collection search, else by walking it.
AtspiAccessible* focused_below(AtspiAccessible* app) {
    // The fast path asks the application's Collection for at most one accessible in the FOCUSED
    // state. An error or an empty result falls through to the walk below.
    if (AtspiCollection* collection = atspi_accessible_get_collection_iface(app)) {
        GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
        const AtspiStateType focused = ATSPI_STATE_FOCUSED;
        g_array_append_val(wanted, focused);
        AtspiStateSet* states = atspi_state_set_new(wanted);
        g_array_free(wanted, TRUE);
        AtspiMatchRule* rule = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
                                                    nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                                                    ATSPI_Collection_MATCH_NONE, FALSE);
        GError* e = nullptr;
        GArray* found = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &e);
        g_object_unref(rule);
        g_object_unref(states);
        g_object_unref(collection);
        if (e) g_error_free(e);
        if (found) {
            // Only the first match is kept, with its own reference; the reference of every
            // returned element is released.
            AtspiAccessible* hit = found->len ? g_array_index(found, AtspiAccessible*, 0) : nullptr;
            if (hit) g_object_ref(hit);
            for (guint i = 0; i < found->len; ++i) g_object_unref(g_array_index(found, AtspiAccessible*, i));
            g_array_free(found, TRUE);
            if (hit) return hit;
        }
    }
    // The queue owns one reference to each entry. The application gets an extra reference so that
    // releasing it when popped keeps the caller's reference intact.
    std::deque<AtspiAccessible*> queue{static_cast<AtspiAccessible*>(g_object_ref(app))};
    AtspiAccessible* hit = nullptr;
    for (size_t walked = 0; !queue.empty() && walked < kMaxWalked; ++walked) {
        AtspiAccessible* a = queue.front();
        queue.pop_front();
        // The application itself is never the answer. A hit keeps its reference, because continue
        // skips the release, and after a hit popped entries are only released, not expanded.
        if (!hit && a != app && is_focused(a)) {
            hit = a;
            continue;
        }
        if (!hit) {
            const gint n = atspi_accessible_get_child_count(a, nullptr);
            for (gint i = 0; i < n; ++i)
                if (AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr)) queue.push_back(c);
        }
        g_object_unref(a);
    }
    // Releases the entries left over when kMaxWalked stopped the walk first.
    for (AtspiAccessible* a : queue) g_object_unref(a);
    return hit;
}

std::optional<Focused> focused_element_of_front_application() {
    // The window system's active window gives the front application's pid. No active window, a pid
    // of zero or less, or no bus gives none.
    auto desktop = Desktop::open();
    if (!desktop) return std::nullopt;
    auto front = desktop->active();
    if (!front || front->pid <= 0 || !has_session_bus()) return std::nullopt;
    // atspi_init returns 0 on first start and 1 when already started; larger values are errors.
    if (atspi_init() > 1) return std::nullopt;
    atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
    AtspiAccessible* root = atspi_get_desktop(0);
    if (!root) return std::nullopt;
    std::optional<Focused> out;
    const gint apps = atspi_accessible_get_child_count(root, nullptr);
    for (gint i = 0; i < apps && !out; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(root, i, nullptr);
        if (!app) continue;
        // Applications are matched by process id. The loop stops at the first one whose focused
        // element is found.
        if (atspi_accessible_get_process_id(app, nullptr) == guint(front->pid)) {
            if (AtspiAccessible* f = focused_below(app)) {
                Focused found;
                found.role = take(atspi_accessible_get_role_name(f, nullptr));
                found.secure = atspi_accessible_get_role(f, nullptr) == ATSPI_ROLE_PASSWORD_TEXT;
                found.title = take(atspi_accessible_get_name(f, nullptr));
                // The description is used only when the name is empty.
                if (found.title.empty()) found.title = take(atspi_accessible_get_description(f, nullptr));
                // A secure field's content is never read.
                if (found.title.empty() && !found.secure)
                    if (AtspiText* t = atspi_accessible_get_text_iface(f)) {
                        // Offsets 0 to -1 read the element's whole text.
                        found.title = take(atspi_text_get_text(t, 0, -1, nullptr));
                        g_object_unref(t);
                    }
                out = std::move(found);
                g_object_unref(f);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(root);
    return out;
}

// Replaces line breaks and tabs so the reply stays a single "role TAB title" line.
std::string one_line(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

}  // namespace

Outcome focused_element(const Request&) {
    auto f = focused_element_of_front_application();
    // No answer or an empty role gives empty output, which the recorder reads as unknown.
    if (!f || f->role.empty()) return success();
    return success(one_line(f->role) + "\t" + one_line(f->title) + "\n");
}

Outcome secure_field_focused(const Request&) {
    auto f = focused_element_of_front_application();
    // Anything but a found password-text element, including no answer, reports "no".
    return success(f && f->secure ? "yes\n" : "no\n");
}

}  // namespace larkspur::standins
