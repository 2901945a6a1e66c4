// display notification: the desktop's notification service on the session bus
// (org.freedesktop.Notifications).
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "standins/performers.h"
#include "text/utf8.h"

namespace larkspur::standins {
namespace {

// The well-known name and object path of the freedesktop notification service; the name also
// serves as the interface in every call.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 10'000;  // the bus may have to start the daemon first
// Sent as the application name of each notification.
constexpr const char* kAppName = "Larkspur Automation";

// Takes ownership of the error: its message is copied and then it is freed; a null error gives a
// generic text.
std::string take_message(GError* e) {
    std::string text = e ? e->message : "unknown error";
    if (e) g_error_free(e);
    return text;
}

// The session bus the environment names; never one started on the spot.
GDBusConnection* session_bus(std::string& why) {
    // DBUS_SESSION_BUS_ADDRESS wins; otherwise $XDG_RUNTIME_DIR/bus is used, but only if it is a
    // socket.
    std::string address;
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) {
        address = a;
    } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        struct stat st{};
        const std::string socket = std::string(run) + "/bus";
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) address = "unix:path=" + socket;
    }
    if (address.empty()) {
        why = "there is no D-Bus session bus";
        return nullptr;
    }
    GError* e = nullptr;
    // A private connection: MESSAGE_BUS_CONNECTION makes GIO register with the bus so that calls
    // can be routed. The caller owns it and must unref it.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    if (!bus) why = take_message(e);
    return bus;
}

// A server that reads markup in the body would otherwise drop or misread <, > and &.
std::string markup_escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

bool reads_body_markup(GDBusConnection* bus) {
    GVariant* reply = g_dbus_connection_call_sync(bus, kService, kPath, kService, "GetCapabilities", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                  nullptr, nullptr);
    // Any failure of GetCapabilities counts as no markup, so the body then goes out unescaped.
    if (!reply) return false;
    bool markup = false;
    GVariantIter* iter = nullptr;
    const char* cap = nullptr;
    g_variant_get(reply, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &cap))
        if (std::string(cap) == "body-markup") markup = true;
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return markup;
}

}  // namespace

Outcome show_notification(const Request& r) {
    // The bus carries only valid UTF-8.
    const std::string title = text::from_utf8_lossy(r.slots[0]);
    const std::string message = text::from_utf8_lossy(r.slots[1]);
    std::string why;
    GDBusConnection* bus = session_bus(why);
    if (!bus) return failure("Notifications are not available: " + why);
    // Only the body is escaped, because the notification specification reads the summary as plain
    // text.
    const std::string body = reads_body_markup(bus) ? markup_escaped(message) : message;
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GError* e = nullptr;
    // Notify's arguments: the app name, replaces-id 0 for a new notification, no icon, the
    // summary, the body, no actions, no hints, and expire timeout -1 for the server's default.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, kPath, kService, "Notify",
        g_variant_new("(susssasa{sv}i)", kAppName, 0u, "", title.c_str(), body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &e);
    // The bus is released right after the call, before its outcome is checked.
    g_object_unref(bus);
    if (!reply) return failure("Notifications are not available: " + take_message(e));
    g_variant_unref(reply);
    return success();
}

}  // namespace larkspur::standins
