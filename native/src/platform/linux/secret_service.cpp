#include "platform/linux/secret_service.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/threads.h"
#include "text/utf8.h"

namespace larkspur::platform::linux_desktop {

namespace {

// Without a session bus GLib would try to start one through the X display, and that bus would outlive
// us; no bus means no keyring.
bool session_bus_known() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Err keyring_error(GError* e) {
    // A bus call's own time-out is a keyring that is there and silent, not a missing one.
    if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED) || g_error_matches(e, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        g_error_free(e);
        return err(kKeyringNoAnswerText);
    }
    std::string text = e->domain == G_IO_ERROR || e->domain == G_DBUS_ERROR ? "no keyring available: "
                                                                             : "keyring error: ";
    text += e->message;
    g_error_free(e);
    return err(std::move(text));
}

// Runs one keyring call on a thread of its own and waits for it at most `limit`: a keyring that waits on
// a password prompt nobody answers must not hold its caller for ever. The call is cancelled then; should
// it still not return, its thread ends whenever it does.
template <class R>
R within_limit(std::chrono::milliseconds limit, std::function<R(GCancellable*)> body) {
    struct Job {
        std::mutex mu;
        std::condition_variable cv;
        std::optional<R> result;
    };
    auto job = std::make_shared<Job>();
    GCancellable* cancel = g_cancellable_new();
    g_object_ref(cancel);  // one for the thread
    Status started = start_thread("keyring-call", [job, body = std::move(body), cancel] {
        R r = body(cancel);
        g_object_unref(cancel);
        std::lock_guard lock(job->mu);
        job->result = std::move(r);
        job->cv.notify_all();
    });
    if (!started) {
        g_object_unref(cancel);
        g_object_unref(cancel);
        return err("keyring error: " + started.error());
    }
    std::unique_lock lock(job->mu);
    const bool answered = job->cv.wait_for(lock, limit, [&] { return job->result.has_value(); });
    if (!answered) g_cancellable_cancel(cancel);
    g_object_unref(cancel);
    if (!answered) return err(kKeyringNoAnswerText);
    return std::move(*job->result);
}

// Every signal of the Secret Service counts as a change of its items (ours or another program's, such
// as secret-tool), and so does the service going away or coming back.
std::atomic<uint64_t> g_secret_signals{0};

GDBusMessage* count_secret_signals(GDBusConnection*, GDBusMessage* m, gboolean incoming, gpointer) {
    if (!incoming || g_dbus_message_get_message_type(m) != G_DBUS_MESSAGE_TYPE_SIGNAL) return m;
    const char* iface = g_dbus_message_get_interface(m);
    const char* member = g_dbus_message_get_member(m);
    if (iface && g_str_has_prefix(iface, "org.freedesktop.Secret.")) {
        ++g_secret_signals;
    } else if (member && std::strcmp(member, "NameOwnerChanged") == 0) {
        GVariant* body = g_dbus_message_get_body(m);
        const char* name = nullptr;
        if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) g_variant_get(body, "(&sss)", &name, nullptr, nullptr);
        if (name && std::strcmp(name, "org.freedesktop.secrets") == 0) ++g_secret_signals;
    }
    return m;
}

constexpr int kBusCallMs = 5000;

bool bus_call(GDBusConnection* c, const char* method, GVariant* args) {
    GError* e = nullptr;
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusCallMs, nullptr, &e);
    if (!r) {
        g_error_free(e);
        return false;
    }
    g_variant_unref(r);
    return true;
}

// The session bus with the signals above routed to us; none without a bus.
GDBusConnection* watched_bus() {
    static std::mutex mu;
    static GDBusConnection* bus = nullptr;
    std::lock_guard lock(mu);
    if (bus) return bus;
    GError* e = nullptr;
    GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    if (!c) {
        g_error_free(e);
        return nullptr;
    }
    g_dbus_connection_add_filter(c, count_secret_signals, nullptr, nullptr);
    const char* rules[] = {
        "type='signal',interface='org.freedesktop.Secret.Collection'",
        "type='signal',interface='org.freedesktop.Secret.Service'",
        "type='signal',interface='org.freedesktop.Secret.Item'",
        "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.freedesktop.secrets'",
    };
    for (const char* rule : rules) {
        if (!bus_call(c, "AddMatch", g_variant_new("(s)", rule))) {
            g_object_unref(c);  // the filter goes with this reference only if no one else holds the bus
            return nullptr;
        }
    }
    bus = c;
    return bus;
}

class SecretServiceStore : public SecretStore, public std::enable_shared_from_this<SecretServiceStore> {
public:
    SecretServiceStore(std::string service, std::chrono::milliseconds limit)
        : service_(std::move(service)), schema_name_(service_ + ".Secret"), limit_(limit) {
        schema_.name = schema_name_.c_str();
        // Matched on service and account alone, as a keychain item is.
        schema_.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        schema_.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }

    Result<std::optional<std::string>> read(std::string_view name) override {
        if (!session_bus_known()) return no_bus();
        using R = Result<std::optional<std::string>>;
        return within_limit<R>(limit_, [self = shared_from_this(), account = std::string(name)](GCancellable* cancel) -> R {
            GError* e = nullptr;
            gchar* value = secret_password_lookup_sync(&self->schema_, cancel, &e, "service", self->service_.c_str(),
                                                       "account", account.c_str(), nullptr);
            if (e) return keyring_error(e);
            if (!value) return std::optional<std::string>();
            std::string out(value);
            secret_password_free(value);
            return std::optional<std::string>(std::move(out));
        });
    }

    Status write(std::string_view name, std::string_view value) override {
        if (value.empty()) return remove(name);
        if (!session_bus_known()) return no_bus();
        if (value.find('\0') != std::string_view::npos || !text::is_valid_utf8(value))
            return err("keyring error: a secret must be UTF-8 text");
        return within_limit<Status>(
            limit_, [self = shared_from_this(), account = std::string(name), secret = std::string(value)](GCancellable* cancel) -> Status {
                const std::string label = self->service_ + " " + account;
                GError* e = nullptr;
                gboolean stored = secret_password_store_sync(&self->schema_, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                             secret.c_str(), cancel, &e, "service",
                                                             self->service_.c_str(), "account", account.c_str(), nullptr);
                if (e) return keyring_error(e);
                if (!stored) return err("keyring error: the secret was not stored");
                return ok_status();
            });
    }

    Status remove(std::string_view name) override {
        if (!session_bus_known()) return no_bus();
        return within_limit<Status>(limit_, [self = shared_from_this(), account = std::string(name)](GCancellable* cancel) -> Status {
            GError* e = nullptr;
            secret_password_clear_sync(&self->schema_, cancel, &e, "service", self->service_.c_str(), "account",
                                       account.c_str(), nullptr);
            if (e) return keyring_error(e);
            return ok_status();
        });
    }

    std::optional<uint64_t> change_count() override {
        if (!session_bus_known()) return std::nullopt;
        GDBusConnection* bus = watched_bus();
        if (!bus) return std::nullopt;
        // A round trip to the bus: every signal it routed to us before has passed the filter by its answer.
        if (!bus_call(bus, "GetId", nullptr)) return std::nullopt;
        return g_secret_signals.load();
    }

private:
    static Err no_bus() { return err("no keyring available: there is no D-Bus session bus"); }

    std::string service_;
    std::string schema_name_;
    std::chrono::milliseconds limit_;
    SecretSchema schema_{};
};

}  // namespace

std::shared_ptr<SecretStore> make_secret_store(std::string service, std::chrono::milliseconds limit) {
    return std::make_shared<SecretServiceStore>(std::move(service), limit);
}

}  // namespace larkspur::platform::linux_desktop
