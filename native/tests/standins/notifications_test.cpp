// The notification form through the core's own runner: the stand-in sends it to the notification
// service on the session bus, where a monitor of the test reads it. The service is Debian's dunst, or one
// the test owns when dunst cannot start.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

#include "commands/system/actions.h"
#include "fake_app.h"
#include "runners/runners.h"
#include "standins/desktop_support.h"
#include "types/workflow.h"

namespace larkspur {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// The well-known bus name that notification servers own and that the checks below look for.
constexpr const char* kName = "org.freedesktop.Notifications";

// Opens a new private connection each time instead of a shared one; the caller must unref it.
// These flags authenticate and register it with the bus daemon, so it can call bus methods.
GDBusConnection* connect_session() {
    GError* e = nullptr;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    if (!c) throw std::runtime_error(std::string("session bus: ") + (e ? e->message : "?"));
    return c;
}

// Asks the bus daemon whether any connection owns kName, with a 2 s timeout; a failed call counts
// as not owned.
bool name_has_owner(GDBusConnection* bus) {
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kName),
                                              G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!r) return false;
    gboolean owned = FALSE;
    g_variant_get(r, "(b)", &owned);
    g_variant_unref(r);
    return owned;
}

// A minimal notification service, on a loop of its own, for when no daemon can start.
class OwnService {
public:
    OwnService() {
        // All of the service's D-Bus work runs on this thread. Its own thread-default context
        // makes method calls dispatch to the loop run here, not to the test's thread.
        thread_ = std::thread([this] {
            GMainContext* ctx = g_main_context_new();
            g_main_context_push_thread_default(ctx);
            loop_ = g_main_loop_new(ctx, FALSE);
            GDBusConnection* bus = connect_session();
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.Notifications'>"
                "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
                "<method name='Notify'><arg type='s'/><arg type='u'/><arg type='s'/><arg type='s'/><arg type='s'/>"
                "<arg type='as'/><arg type='a{sv}'/><arg type='i'/><arg type='u' direction='out'/></method>"
                "</interface></node>",
                nullptr);
            // Only a method-call handler. GetCapabilities answers ["body"], without "body-markup",
            // so server_reads_markup is false for this service. Every other call, such as Notify,
            // gets id 1.
            static const GDBusInterfaceVTable vtable = {
                [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                   GDBusMethodInvocation* call, gpointer) {
                    if (std::string(method) == "GetCapabilities") {
                        const char* caps[] = {"body", nullptr};
                        g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
                    } else {
                        g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 1u));
                    }
                },
                nullptr, nullptr, {}};
            g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                              nullptr, nullptr, nullptr);
            // No callbacks are given, so the name is seen as owned only by polling name_has_owner.
            g_bus_own_name_on_connection(bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
            // Blocks until the destructor quits the loop; the cleanup below then runs on this
            // thread.
            g_main_loop_run(loop_);
            g_object_unref(bus);
            g_main_loop_unref(loop_);
            g_main_context_pop_thread_default(ctx);
            g_main_context_unref(ctx);
        });
    }
    ~OwnService() {
        // Waits until the thread has created the loop before quitting it.
        eventually([&] { return loop_ != nullptr; });
        g_main_loop_quit(loop_);
        thread_.join();
    }

private:
    std::thread thread_;
    // Atomic because the service thread writes it and the destructor reads it.
    std::atomic<GMainLoop*> loop_{nullptr};
};

// Every Notify call on the bus, as (app name, summary, body).
class NotifyMonitor {
public:
    NotifyMonitor() : bus_(connect_session()) {
        // The filter is added before BecomeMonitor, so no Notify that arrives after the call
        // returns is missed.
        g_dbus_connection_add_filter(bus_, on_message, this, nullptr);
        // Matches only Notify method calls; the 0u passed with it is the flags argument.
        const char* rules[] = {"type='method_call',interface='org.freedesktop.Notifications',member='Notify'", nullptr};
        GError* e = nullptr;
        GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                                                  g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  2000, nullptr, &e);
        if (!r) throw std::runtime_error(std::string("BecomeMonitor: ") + (e ? e->message : "?"));
        g_variant_unref(r);
    }
    ~NotifyMonitor() { g_object_unref(bus_); }

    struct Seen {
        std::string app, summary, body;
    };
    std::vector<Seen> seen() {
        std::lock_guard lock(mu_);
        return seen_;
    }

private:
    // GDBus runs filters on its worker thread, so seen_ is guarded by mu_. Outgoing messages pass
    // through unchanged.
    static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* m, gboolean incoming, gpointer self) {
        auto* me = static_cast<NotifyMonitor*>(self);
        if (!incoming) return m;
        if (g_dbus_message_get_message_type(m) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
            g_strcmp0(g_dbus_message_get_member(m), "Notify") == 0) {
            GVariant* body = g_dbus_message_get_body(m);
            const char *app = nullptr, *icon = nullptr, *summary = nullptr, *text = nullptr;
            guint32 id = 0;
            // The type check guards g_variant_get. The &s strings are borrowed from the message
            // and copied into Seen while it is still alive.
            if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"))) {
                g_variant_get(body, "(&su&s&s&s@as@a{sv}i)", &app, &id, &icon, &summary, &text, nullptr, nullptr, nullptr);
                std::lock_guard lock(me->mu_);
                me->seen_.push_back({app, summary, text});
            }
        }
        // Answers stay for the calls of this connection; a monitor must not answer the calls it sees.
        const auto type = g_dbus_message_get_message_type(m);
        // Returns and errors are kept so that call_sync on this connection gets its reply.
        // Everything else is released and dropped.
        if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR) return m;
        g_object_unref(m);
        return nullptr;
    }

    GDBusConnection* bus_;
    std::mutex mu_;
    std::vector<Seen> seen_;
};

// Asks the current owner of kName for its capabilities with a 5 s timeout. Only a listed
// "body-markup" gives true; a failed call gives false.
bool server_reads_markup() {
    GDBusConnection* bus = connect_session();
    GVariant* r = g_dbus_connection_call_sync(bus, kName, "/org/freedesktop/Notifications", kName, "GetCapabilities",
                                              nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                              nullptr);
    bool markup = false;
    if (r) {
        GVariantIter* it = nullptr;
        const char* cap = nullptr;
        g_variant_get(r, "(as)", &it);
        while (g_variant_iter_next(it, "&s", &cap)) markup |= std::string(cap) == "body-markup";
        g_variant_iter_free(it);
        g_variant_unref(r);
    }
    g_object_unref(bus);
    return markup;
}

class NotificationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GDBusConnection* bus = connect_session();
        daemon_ = std::make_unique<testing::Background>(std::vector<std::string>{"dunst"});
        // dunst gets 5 s to take the name; otherwise it is killed and the in-process service is
        // started. The second wait's result is not checked.
        if (!eventually([&] { return name_has_owner(bus); }, 5s)) {
            std::fprintf(stderr, "dunst did not start: the test serves the notifications itself\n");
            daemon_.reset();
            own_ = std::make_unique<OwnService>();
            eventually([&] { return name_has_owner(bus); }, 5s);
        }
        g_object_unref(bus);
    }
    static void TearDownTestSuite() {
        daemon_.reset();
        own_.reset();
    }

    static inline std::unique_ptr<testing::Background> daemon_;
    static inline std::unique_ptr<OwnService> own_;
    testing::StandInsOnPath path_;
    fakes::FakeApp app_;
};

TEST_F(NotificationsTest, TheTitleAndTextReachTheBus) {
    // Created before the notification is sent, so the Notify call is already being monitored.
    NotifyMonitor monitor;
    // Mixes non-ASCII text, a quote, a backslash and markup characters, so the body shows both
    // escaping and entity handling.
    const std::string message = "작업 완료: a\"b\\c <b>&</b>";
    ASSERT_EQ(display_notification("Brackwater \"β\"", message).value(), "Notification displayed.");
    ASSERT_TRUE(eventually([&] { return monitor.seen().size() == 1; }));
    const auto seen = monitor.seen()[0];
    // The app name is always "Larkspur Automation", whatever the title.
    EXPECT_EQ(seen.app, "Larkspur Automation");
    EXPECT_EQ(seen.summary, "Brackwater \"β\"");
    // A server that reads markup gets the text's own <, > and & as entities, so it shows them as written.
    EXPECT_EQ(seen.body, server_reads_markup() ? "작업 완료: a\"b\\c &lt;b&gt;&amp;&lt;/b&gt;" : message);

    // Run as a workflow block, the summary falls back to the app name and the body is "끝", as the
    // assertions below check.
    ASSERT_EQ(execute_workflow_block(app_, AutomationBlock{"b", "notification", "알림", "끝"}).value(),
              "Notification displayed.");
    ASSERT_TRUE(eventually([&] { return monitor.seen().size() == 2; }));
    EXPECT_EQ(monitor.seen()[1].summary, "Larkspur Automation");
    EXPECT_EQ(monitor.seen()[1].body, "끝");
}

TEST_F(NotificationsTest, NoSessionBusIsTheScriptsError) {
    auto empty = testing::make_temp_dir("no-bus");
    // Without a bus address, and with XDG_RUNTIME_DIR an empty folder, no session bus can be
    // found.
    path_.env.unset("DBUS_SESSION_BUS_ADDRESS");
    path_.env.set("XDG_RUNTIME_DIR", empty.string());
    auto shown = display_notification("t", "m");
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error(), "Notifications are not available: there is no D-Bus session bus\n");
    std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace larkspur
