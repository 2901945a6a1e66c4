// Installed applications on Linux: the desktop entries of the XDG data folders (read by us, parsed by GIO),
// and their icons through a GTK icon theme of the caller's own (the shared one belongs to the window's
// thread). Every file here comes from outside and may be anything: each is opened without blocking and
// read only when it is a regular file of a sane size, so a FIFO where an entry or an icon should be
// answers as a missing file does instead of holding the caller.
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/linux/desktop_apps.h"
#include "support/files.h"

namespace larkspur::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

template <class T>
struct Unref {
    T* p;
    ~Unref() {
        if (p) g_object_unref(p);
    }
};

std::vector<std::string> data_folders() {
    std::vector<std::string> folders{g_get_user_data_dir()};
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d) folders.emplace_back(*d);
    return folders;
}

std::optional<std::string> read_outside_file(const std::string& path, size_t limit) {
    auto bytes = files::read_regular_file(path, files::Links::Follow, nullptr, limit);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The ".desktop" files below one applications/ folder with their ids, in the order of the ids.
void entry_files(const fs::path& top, std::vector<std::pair<std::string, std::string>>& out) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".desktop") continue;
        std::string id = p.lexically_relative(top).string();
        std::replace(id.begin(), id.end(), '/', '-');
        out.emplace_back(std::move(id), p.string());
    }
}

std::optional<std::string> png_of_pixbuf(GdkPixbuf* pixbuf) {
    gchar* out = nullptr;
    gsize length = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &out, &length, "png", nullptr, nullptr)) return std::nullopt;
    std::string png(out, length);
    g_free(out);
    return png;
}

// The PNG of the image bytes, scaled to fit size x size.
std::optional<std::string> png_of(const std::string& bytes, int size) {
    Unref<GdkPixbufLoader> loader{gdk_pixbuf_loader_new()};
    g_signal_connect(loader.p, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer s) {
                         const int side = *static_cast<int*>(s);
                         if (w <= 0 || h <= 0) return;
                         const double k = double(side) / std::max(w, h);
                         gdk_pixbuf_loader_set_size(l, std::max(1, int(w * k + 0.5)), std::max(1, int(h * k + 0.5)));
                     }),
                     &size);
    const bool written = gdk_pixbuf_loader_write(loader.p, reinterpret_cast<const guchar*>(bytes.data()),
                                                 bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.p, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.p) : nullptr;  // the loader's
    if (!pixbuf) return std::nullopt;
    return png_of_pixbuf(pixbuf);
}

class LinuxDesktopApps final : public DesktopApps {
public:
    std::vector<DesktopApp> list() override {
        std::vector<DesktopApp> out;
        for (const LoadedEntry& e : load_desktop_entries()) {
            GDesktopAppInfo* entry = e.info.get();
            gchar* name = g_desktop_app_info_get_string(entry, "Name");
            if (name && *name && !g_desktop_app_info_get_nodisplay(entry) && !g_desktop_app_info_get_is_hidden(entry)) {
                DesktopApp app{name, e.file, {}};
                if (const char* cats = g_desktop_app_info_get_categories(entry)) {
                    std::string_view rest(cats);
                    while (!rest.empty()) {
                        const size_t semi = rest.find(';');
                        std::string_view one = rest.substr(0, semi);
                        if (!one.empty()) app.categories.emplace_back(one);
                        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
                    }
                }
                out.push_back(std::move(app));
            }
            g_free(name);
        }
        return out;
    }

    std::optional<std::string> icon_png(const std::string& path, int size) override {
        auto entry = load_desktop_entry(path);
        if (!entry) return std::nullopt;
        GIcon* icon = g_app_info_get_icon(G_APP_INFO(entry.get()));  // owned by the entry
        if (!icon) return std::nullopt;
        if (G_IS_FILE_ICON(icon)) {
            gchar* file = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
            std::optional<std::string> bytes = file ? read_outside_file(file, kIconFileLimit) : std::nullopt;
            g_free(file);
            return bytes ? png_of(*bytes, size) : std::nullopt;
        }
        // The theme's own files GTK reads itself, and only a regular index.theme and a cache with a size.
        Unref<GtkIconTheme> theme{gtk_icon_theme_new()};
        Unref<GtkIconInfo> found{gtk_icon_theme_lookup_by_gicon(theme.p, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE)};
        if (!found.p) return std::nullopt;
        if (const gchar* file = gtk_icon_info_get_filename(found.p)) {
            auto bytes = read_outside_file(file, kIconFileLimit);
            return bytes ? png_of(*bytes, size) : std::nullopt;
        }
        // One of GTK's own, from its resources.
        Unref<GdkPixbuf> pixbuf{gtk_icon_info_load_icon(found.p, nullptr)};
        if (!pixbuf.p) return std::nullopt;
        return png_of_pixbuf(pixbuf.p);
    }
};

}  // namespace

std::shared_ptr<GDesktopAppInfo> load_desktop_entry(const std::string& file) {
    auto bytes = read_outside_file(file, kEntryFileLimit);
    if (!bytes) return nullptr;
    GKeyFile* keys = g_key_file_new();
    GDesktopAppInfo* info = nullptr;
    if (g_key_file_load_from_data(keys, bytes->data(), bytes->size(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        info = g_desktop_app_info_new_from_keyfile(keys);
    g_key_file_unref(keys);
    if (!info) return nullptr;
    return std::shared_ptr<GDesktopAppInfo>(info, [](GDesktopAppInfo* p) { g_object_unref(p); });
}

std::vector<LoadedEntry> load_desktop_entries() {
    std::vector<LoadedEntry> out;
    std::set<std::string> taken;
    const auto folders = data_folders();
    for (size_t i = 0; i < folders.size(); ++i) {
        std::vector<std::pair<std::string, std::string>> found;
        entry_files(fs::path(folders[i]) / "applications", found);
        std::sort(found.begin(), found.end());
        for (auto& [id, file] : found) {
            if (!taken.insert(id).second) continue;
            if (auto info = load_desktop_entry(file)) out.push_back({id, file, i, std::move(info)});
        }
    }
    return out;
}

std::shared_ptr<DesktopApps> make_desktop_apps() { return std::make_shared<LinuxDesktopApps>(); }

}  // namespace larkspur::platform::linux_desktop
