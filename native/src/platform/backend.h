#pragma once
// The desktop backends in use. The platform's own set is installed once at start-up (see
// platform/linux/backends.h); tests put theirs in with ScopedBackend. Portable code asks for the
// interface only and never names a backend.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace larkspur::platform {

template <class T>
class Backend {
public:
    // The installed backend. Asking before one is installed is a programming error and ends the process.
    static std::shared_ptr<T> get() {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        if (!h.value) {
            std::fprintf(stderr, "no backend installed for %s\n", typeid(T).name());
            std::abort();
        }
        return h.value;
    }
    // The installed backend, or null (for a facility with a portable default).
    static std::shared_ptr<T> find() {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        return h.value;
    }
    // Whether one is installed (for code that can do without the facility).
    static bool installed() {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        return h.value != nullptr;
    }
    // Installs value and answers the one it replaces. Threads that still hold the old one keep it alive.
    static std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        std::swap(h.value, value);
        return value;
    }

private:
    struct Holder {
        std::mutex mutex;
        std::shared_ptr<T> value;
    };
    // Never destroyed: at exit a background thread may still be inside a backend.
    static Holder& holder() {
        static Holder* h = new Holder;
        return *h;
    }
};

template <class T>
void install_backend(std::shared_ptr<T> value) {
    (void)Backend<T>::exchange(std::move(value));
}

// The installed backend, or else the portable one make_default makes once (for the facilities every
// process has, such as the clock). The portable one is never destroyed: a thread may still use it at exit.
template <class T, class Make>
std::shared_ptr<T> installed_or_portable(Make make_default) {
    if (auto installed = Backend<T>::find()) return installed;
    static const auto* portable = new std::shared_ptr<T>(make_default());
    return *portable;
}

// Installs a backend for the life of the guard, then puts the earlier one back.
template <class T>
class ScopedBackend {
public:
    explicit ScopedBackend(std::shared_ptr<T> value) : previous_(Backend<T>::exchange(std::move(value))) {}
    ~ScopedBackend() { (void)Backend<T>::exchange(std::move(previous_)); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    std::shared_ptr<T> previous_;
};

}  // namespace larkspur::platform
