/*
 * Validates event names, tells the application's own event names from the page's, and keeps a
 * mutex-guarded map of listener ids per event name.
 */
#include "bridge/events.h"

namespace larkspur::bridge {

Status check_event_name(std::string_view name) {
    bool ok = !name.empty();
    // Any byte outside the allowed set, every non-ASCII byte included, turns ok false for good; an
    // empty name is refused before the loop.
    for (unsigned char c : name)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_');
    if (!ok) return err("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name));
    return ok_status();
}

bool is_native_event(std::string_view name) {
    // rfind(prefix, 0) == 0 is a prefix test, so "capture-" alone also counts as native.
    return name == "hotkey-fired" || name == "schedule-fired" || name == "coordinate-captured" ||
           name.rfind("capture-", 0) == 0 || name.rfind("recording-", 0) == 0;
}

Status check_page_event(std::string_view name) {
    if (auto ok = check_event_name(name); !ok) return ok;
    if (is_native_event(name)) return err("event " + std::string(name) + " is emitted by the application only");
    return ok_status();
}

void ListenerRegistry::listen(const std::string& name, int64_t id) {
    std::lock_guard lock(mu_);
    by_name_[name].insert(id);
}

void ListenerRegistry::unlisten(const std::string& name, int64_t id) {
    std::lock_guard lock(mu_);
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return;
    it->second.erase(id);
    // Dropping an emptied set keeps has_listener true only while at least one id remains.
    if (it->second.empty()) by_name_.erase(it);
}

bool ListenerRegistry::has_listener(const std::string& name) const {
    std::lock_guard lock(mu_);
    return by_name_.count(name) > 0;
}

void ListenerRegistry::clear() {
    std::lock_guard lock(mu_);
    by_name_.clear();
}

}  // namespace larkspur::bridge
