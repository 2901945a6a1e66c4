#include "platform/linux/secret_service.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>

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
    std::string text = e->domain == G_IO_ERROR || e->domain == G_DBUS_ERROR ? "no keyring available: "
                                                                             : "keyring error: ";
    text += e->message;
    g_error_free(e);
    return err(std::move(text));
}

class SecretServiceStore : public SecretStore {
public:
    explicit SecretServiceStore(std::string service)
        : service_(std::move(service)), schema_name_(service_ + ".Secret") {
        schema_.name = schema_name_.c_str();
        // Matched on service and account alone, as a keychain item is.
        schema_.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        schema_.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }

    Result<std::optional<std::string>> read(std::string_view name) override {
        if (!session_bus_known()) return no_bus();
        const std::string account(name);
        GError* e = nullptr;
        gchar* value = secret_password_lookup_sync(&schema_, nullptr, &e, "service", service_.c_str(), "account",
                                                   account.c_str(), nullptr);
        if (e) return keyring_error(e);
        if (!value) return std::optional<std::string>();
        std::string out(value);
        secret_password_free(value);
        return std::optional<std::string>(std::move(out));
    }

    Status write(std::string_view name, std::string_view value) override {
        if (value.empty()) return remove(name);
        if (!session_bus_known()) return no_bus();
        if (value.find('\0') != std::string_view::npos || !text::is_valid_utf8(value))
            return err("keyring error: a secret must be UTF-8 text");
        const std::string account(name), secret(value), label = service_ + " " + account;
        GError* e = nullptr;
        gboolean stored = secret_password_store_sync(&schema_, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     secret.c_str(), nullptr, &e, "service", service_.c_str(),
                                                     "account", account.c_str(), nullptr);
        if (e) return keyring_error(e);
        if (!stored) return err("keyring error: the secret was not stored");
        return ok_status();
    }

    Status remove(std::string_view name) override {
        if (!session_bus_known()) return no_bus();
        const std::string account(name);
        GError* e = nullptr;
        secret_password_clear_sync(&schema_, nullptr, &e, "service", service_.c_str(), "account", account.c_str(),
                                   nullptr);
        if (e) return keyring_error(e);
        return ok_status();
    }

private:
    static Err no_bus() { return err("no keyring available: there is no D-Bus session bus"); }

    std::string service_;
    std::string schema_name_;
    SecretSchema schema_{};
};

}  // namespace

std::shared_ptr<SecretStore> make_secret_store(std::string service) {
    return std::make_shared<SecretServiceStore>(std::move(service));
}

}  // namespace larkspur::platform::linux_desktop
