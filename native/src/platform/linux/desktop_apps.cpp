// Installed applications on Linux: the desktop entries GIO reads from the XDG data folders, and their
// icons through a GTK icon theme of the caller's own (the shared one belongs to the window's thread).
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string_view>

#include "platform/linux/desktop_apps.h"

namespace larkspur::platform::linux_desktop {
namespace {

// The place of the data folder an entry's file lies in: the user's first, then the system's in order.
size_t folder_rank(std::string_view file) {
    std::vector<std::string> folders{g_get_user_data_dir()};
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d) folders.emplace_back(*d);
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string prefix = folders[i];
        while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
        prefix += "/applications/";
        if (file.starts_with(prefix)) return i;
    }
    return folders.size();
}

template <class T>
struct Unref {
    T* p;
    ~Unref() {
        if (p) g_object_unref(p);
    }
};

class LinuxDesktopApps final : public DesktopApps {
public:
    std::vector<DesktopApp> list() override {
        struct Ranked {
            size_t rank;
            DesktopApp app;
        };
        std::vector<Ranked> found;
        GList* all = g_app_info_get_all();
        for (GList* l = all; l; l = l->next) {
            GAppInfo* info = G_APP_INFO(l->data);
            if (G_IS_DESKTOP_APP_INFO(info)) {
                GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(info);
                const char* file = g_desktop_app_info_get_filename(entry);
                gchar* name = g_desktop_app_info_get_string(entry, "Name");
                if (file && name && *name && !g_desktop_app_info_get_nodisplay(entry) &&
                    !g_desktop_app_info_get_is_hidden(entry)) {
                    DesktopApp app{name, file, {}};
                    if (const char* cats = g_desktop_app_info_get_categories(entry)) {
                        std::string_view rest(cats);
                        while (!rest.empty()) {
                            const size_t semi = rest.find(';');
                            std::string_view one = rest.substr(0, semi);
                            if (!one.empty()) app.categories.emplace_back(one);
                            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
                        }
                    }
                    found.push_back({folder_rank(file), std::move(app)});
                }
                g_free(name);
            }
            g_object_unref(info);
        }
        g_list_free(all);
        std::stable_sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.app.path < b.app.path;
        });
        std::vector<DesktopApp> out;
        for (auto& r : found) out.push_back(std::move(r.app));
        return out;
    }

    std::optional<std::string> icon_png(const std::string& path, int size) override {
        Unref<GDesktopAppInfo> entry{g_desktop_app_info_new_from_filename(path.c_str())};
        if (!entry.p) return std::nullopt;
        GIcon* icon = g_app_info_get_icon(G_APP_INFO(entry.p));  // owned by the entry
        if (!icon) return std::nullopt;
        Unref<GtkIconTheme> theme{gtk_icon_theme_new()};
        Unref<GtkIconInfo> found{gtk_icon_theme_lookup_by_gicon(theme.p, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE)};
        if (!found.p) return std::nullopt;
        Unref<GdkPixbuf> pixbuf{gtk_icon_info_load_icon(found.p, nullptr)};
        if (!pixbuf.p) return std::nullopt;
        gchar* bytes = nullptr;
        gsize length = 0;
        if (!gdk_pixbuf_save_to_buffer(pixbuf.p, &bytes, &length, "png", nullptr, nullptr)) return std::nullopt;
        std::string png(bytes, length);
        g_free(bytes);
        return png;
    }
};

}  // namespace

std::shared_ptr<DesktopApps> make_desktop_apps() { return std::make_shared<LinuxDesktopApps>(); }

}  // namespace larkspur::platform::linux_desktop
