#pragma once
// Event names and the page's listeners: the one check of an event name, the names only the application
// emits, and which listener ids the current page has per event name.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::bridge {

// ASCII letters and digits, '-', '/', ':' and '_'; at least one of them.
Status check_event_name(std::string_view name);

// hotkey-fired, schedule-fired, capture-*, coordinate-captured, recording-*: what the triggers, the capture
// and the recorder emit.
bool is_native_event(std::string_view name);

// What the page may emit itself: a valid name that is not one of the application's own.
Status check_page_event(std::string_view name);

// Listener ids per event name for the page shown now. Safe from any thread.
class ListenerRegistry {
public:
    void listen(const std::string& name, int64_t id);
    void unlisten(const std::string& name, int64_t id);
    bool has_listener(const std::string& name) const;
    // A new page starts with none.
    void clear();

private:
    mutable std::mutex mu_;
    std::map<std::string, std::set<int64_t>, std::less<>> by_name_;
};

}  // namespace larkspur::bridge
