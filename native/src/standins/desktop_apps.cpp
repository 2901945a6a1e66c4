/*
 * Reads the desktop entries GIO lists, keeps the visible ones sorted by id, and matches them
 * against windows and against names a user gives, to name an application or to start it.
 * DesktopEntries::load copies each entry's name, translated name, StartupWMClass and the file name
 * of its executable. It also keeps the GIO object alive behind a shared pointer so that launch can
 * use it later. for_client and named try their keys in a fixed order, compare everything
 * lowercased, and take the first entry in id order that matches. application_name and
 * names_application both build on for_client.
 */
#include "standins/desktop_apps.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/desktop_apps.h"
#include "text/unicode.h"

namespace larkspur::standins {
namespace {

std::string lower(std::string_view s) { return text::to_lower(s); }

// The suffix is removed only when something remains before it, so an id that is exactly ".desktop"
// stays as it is.
std::string without_suffix(std::string s, std::string_view suffix) {
    if (s.size() > suffix.size() && s.ends_with(suffix)) s.resize(s.size() - suffix.size());
    return s;
}

// A null path gives an empty name, and a path without a slash is its own file name.
std::string file_name(const char* path) {
    if (!path) return {};
    std::string p(path);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Takes ownership of a GLib-allocated string: it is copied, then freed, so only a string the
// caller owns may be passed in.
std::string text_or_empty(char* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

GDesktopAppInfo* info_of(const DesktopEntry& e) { return static_cast<GDesktopAppInfo*>(e.info.get()); }

// Runs in the child between fork and exec, so the launched program no longer belongs to this
// process's session or process group.
void new_session(gpointer) { ::setsid(); }

// GIO calls this with the child's pid; out points at launch's local pid.
void remember_pid(GDesktopAppInfo*, GPid pid, gpointer out) { *static_cast<pid_t*>(out) = pid; }

}  // namespace

DesktopEntries DesktopEntries::load() {
    DesktopEntries out;
    for (auto& loaded : platform::linux_desktop::load_desktop_entries()) {
        GDesktopAppInfo* info = loaded.info.get();
        if (g_desktop_app_info_get_is_hidden(info)) continue;  // Hidden: deleted, as GIO lists them
        DesktopEntry e;
        e.id = loaded.id;
        e.name = text_or_empty(g_desktop_app_info_get_string(info, "Name"));
        const char* localized = g_app_info_get_name(G_APP_INFO(info));
        // An entry without a translated name goes by its untranslated Name.
        e.localized = localized ? localized : e.name;
        const char* wm_class = g_desktop_app_info_get_startup_wm_class(info);
        e.wm_class = wm_class ? wm_class : "";
        e.executable = file_name(g_app_info_get_executable(G_APP_INFO(info)));
        // The typed pointer is kept as a void pointer and info_of casts it back, so info must only
        // ever hold a GDesktopAppInfo.
        e.info = std::static_pointer_cast<void>(loaded.info);
        out.entries_.push_back(std::move(e));
    }
    // stable_sort keeps load order among equal ids, so when ids repeat, the first one loaded wins
    // every first-match search.
    std::stable_sort(out.entries_.begin(), out.entries_.end(),
                     [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
    return out;
}

const DesktopEntry* DesktopEntries::for_client(const Client& c) const {
    // The three passes run in strict order: any StartupWMClass match beats any id match, which
    // beats any program match. A window of class "notes" therefore picks the entry with
    // StartupWMClass=Notes even when an entry with id notes.desktop sorts earlier.
    const std::string instance = lower(c.instance), klass = lower(c.klass);
    // An empty key never matches, so a window without class or instance cannot match an entry that
    // has no StartupWMClass.
    auto is_class = [&](const std::string& s) { return !s.empty() && (s == instance || s == klass); };
    for (const auto& e : entries_)
        if (is_class(lower(e.wm_class))) return &e;
    for (const auto& e : entries_)
        if (is_class(lower(without_suffix(e.id, ".desktop")))) return &e;
    // By the program only for an entry that names no window class: one that does claims only its own.
    const std::string command = lower(c.command), program = lower(c.program);
    for (const auto& e : entries_) {
        if (!e.wm_class.empty()) continue;
        const std::string exe = lower(e.executable);
        if (!exe.empty() && (exe == program || exe == command || exe == instance)) return &e;
    }
    return nullptr;
}

const DesktopEntry* DesktopEntries::named(std::string_view name) const {
    const std::string want = lower(name);
    if (want.empty()) return nullptr;
    // Every entry's Name is tried before any translated name, then ids with or without ".desktop",
    // then window classes, then executables; within each step the first entry in id order wins.
    for (auto field : {&DesktopEntry::name, &DesktopEntry::localized})
        for (const auto& e : entries_)
            if (lower(e.*field) == want) return &e;
    for (const auto& e : entries_)
        if (lower(without_suffix(e.id, ".desktop")) == want || lower(e.id) == want) return &e;
    for (auto field : {&DesktopEntry::wm_class, &DesktopEntry::executable})
        for (const auto& e : entries_)
            if (!(e.*field).empty() && lower(e.*field) == want) return &e;
    return nullptr;
}

Result<pid_t> DesktopEntries::launch(const DesktopEntry& entry) const {
    // One read-write descriptor serves as the child's stdin, stdout and stderr; GIO gives the
    // child its own copies, so it is closed here once the launch returns.
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere < 0) return err("/dev/null cannot be opened");
    GAppLaunchContext* context = g_app_launch_context_new();
    pid_t pid = 0;
    GError* error = nullptr;
    const gboolean started = g_desktop_app_info_launch_uris_as_manager_with_fds(
        info_of(entry), nullptr, context, G_SPAWN_SEARCH_PATH, new_session, nullptr, remember_pid, &pid, nowhere,
        nowhere, nowhere, &error);
    g_object_unref(context);
    ::close(nowhere);
    if (!started) {
        // GIO's message is passed on and the GError freed; a failure without a GError reads
        // "unknown error".
        std::string text = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return err(text);
    }
    return pid;
}

// A matched entry without a Name falls through to the window's class, then its instance, then its
// command, which may be empty.
std::string application_name(const Client& c, const DesktopEntries& entries) {
    if (const DesktopEntry* e = entries.for_client(c); e && !e->name.empty()) return e->name;
    if (!c.klass.empty()) return c.klass;
    if (!c.instance.empty()) return c.instance;
    return c.command;
}

bool names_application(std::string_view name, const Client& c, const DesktopEntries& entries) {
    const std::string want = lower(name);
    if (want.empty()) return false;
    // The window's own names count even when no entry matches; a matched entry adds its Name,
    // translated name and id without ".desktop", but not its StartupWMClass or executable.
    std::vector<std::string> names{c.klass, c.instance, c.command, c.program};
    if (const DesktopEntry* e = entries.for_client(c)) {
        names.push_back(e->name);
        names.push_back(e->localized);
        names.push_back(without_suffix(e->id, ".desktop"));
    }
    for (const auto& n : names)
        if (!n.empty() && lower(n) == want) return true;
    return false;
}

}  // namespace larkspur::standins
